// Another process saving the database: `tabor_saver FOLDER ROUNDS` loads
// FOLDER/DBTrans.xml with the database library beside this program, adds 1 to
// the first number of record 1 and saves, ROUNDS times. A save refused because
// another process saved since the load is tried again from a fresh load; any
// other failure ends the program with its reason. Prints "saved N refused M".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "contract/DatabaseExports.h"
#include "platform/Module.h"
#include "platform/Program.h"
#include "platform/Text.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tabor_saver FOLDER ROUNDS\n");
        return 2;
    }
    const std::string self = platform::ProgramPath();
    const std::string library =
        self.substr(0, self.find_last_of("/\\") + 1) + platform::SharedLibraryFile("tabor");
    std::string loadError;
    const platform::ModuleHandle tabor = platform::LoadModule(library, &loadError);
    auto* setFolder = platform::FindEntryAs<SetFolderDBFn>(tabor, "SetFolderDB");
    auto* load = platform::FindEntryAs<LoadDBFn>(tabor, "LoadDB");
    auto* read = platform::FindEntryAs<ReadNumDBFn>(tabor, "ReadNumDB");
    auto* write = platform::FindEntryAs<WriteNumDBFn>(tabor, "WriteNumDB");
    auto* save = platform::FindEntryAs<SaveDBFn>(tabor, "SaveDB");
    auto* close = platform::FindEntryAs<CloseDBFn>(tabor, "CloseDB");
    auto* error = platform::FindEntryAs<ErrorDBFn>(tabor, "ErrorDB");
    if (!setFolder || !load || !read || !write || !save || !close || !error) {
        std::fprintf(stderr, "tabor_saver: cannot use %s: %s\n", library.c_str(), loadError.c_str());
        return 1;
    }
    auto reason = [&] {
        char16_t text[2048] = {};
        error(text, 2048);
        return platform::ToUtf8(text);
    };
    setFolder(platform::FromUtf8(argv[1]).c_str());
    const int rounds = std::atoi(argv[2]);
    int saved = 0, refused = 0;
    while (saved < rounds) {
        int32_t fields = 0;
        double first = 0;
        if (load(u"DBTrans.xml", &fields) < 1 || !read(1, &first, 0)) {
            std::fprintf(stderr, "tabor_saver: %s\n", reason().c_str());
            return 1;
        }
        first += 1;
        write(1, &first, 0);  // the record holds this one number
        if (save(u"DBTrans.xml")) {
            ++saved;
        } else if (const std::string why = reason(); why.find("since it was loaded") != std::string::npos) {
            ++refused;
        } else {
            std::fprintf(stderr, "tabor_saver: %s\n", why.c_str());
            return 1;
        }
        close();
    }
    std::printf("saved %d refused %d\n", saved, refused);
    return 0;
}
