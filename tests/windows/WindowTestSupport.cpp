#include "tests/windows/WindowTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <QThreadPool>
#include <QTimer>

#include "platform/Module.h"
#include "platform/Text.h"

// Qt is not built for the race detector: its own threads (the painting pool)
// and its locks are invisible to it, so reports inside Qt are not ours. The
// library's handoff to the window is made visible with atomics of its own.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libQt6Widgets.so\nrace:libqoffscreen.so\n"
           "called_from_lib:libQt6Gui.so\n";
}

namespace qimtest {

QApplication& Application()
{
    static int argc = 1;
    static char name[] = "windows_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the windows of the library may outlive a test.
    static QApplication* application = [] {
        auto* made = new QApplication(argc, argv);
        // Qt splits large image conversions over its pool; in one thread the only
        // threads left are the library's, which keeps the race detector's view clean.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        return made;
    }();
    return *application;
}

int& WatcherGeneration()
{
    static int generation = 0;
    return generation;
}

std::vector<StoredRecord> ReadDatabase(const HostHarness& host, const std::string& file)
{
    const platform::ModuleHandle tabor = host.Handle(u"tabor.dll");
    auto* load = platform::FindEntryAs<int32_t(const char16_t*, int32_t*)>(tabor, "LoadDB");
    auto* readNum = platform::FindEntryAs<bool(int32_t, double*, int64_t)>(tabor, "ReadNumDB");
    auto* readText = platform::FindEntryAs<bool(int32_t, int32_t, char16_t*)>(tabor, "ReadPCharDB");
    auto* close = platform::FindEntryAs<void()>(tabor, "CloseDB");
    std::vector<StoredRecord> records;
    if (!load || !readNum || !readText || !close)
        return records;
    int32_t fields = 0;
    const std::u16string path = platform::FromUtf8(file);
    const int32_t n = load(path.c_str(), &fields);
    for (int32_t r = 1; r <= n; ++r) {
        StoredRecord record;
        char16_t buffer[128] = {};
        readText(r, 1, buffer);
        record.name = buffer;
        std::fill(std::begin(buffer), std::end(buffer), u'\0');
        readText(r, 2, buffer);
        record.text = buffer;
        record.numbers.assign(static_cast<size_t>(fields), 0.0);
        readNum(r, record.numbers.data(), fields - 1);
        records.push_back(std::move(record));
    }
    close();
    return records;
}

bool MakeFolderUnwritable(const std::string& folder)
{
    if (geteuid() != 0)
        return chmod(folder.c_str(), 0555) == 0;
    // Permissions do not hold back root; an immutable folder does.
    const std::string command = "chattr +i '" + folder + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

void MakeFolderWritable(const std::string& folder)
{
    if (geteuid() != 0) {
        chmod(folder.c_str(), 0755);
        return;
    }
    const std::string command = "chattr -i '" + folder + "' 2>/dev/null";
    [[maybe_unused]] int ignored = std::system(command.c_str());
}

std::string SaveGrab(QWidget& window, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(BinaryDir()) / "window-png";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (name + ".png")).string();
    window.grab().save(QString::fromStdString(path));
    return path;
}

double NiByHand(double C, double Eg)
{
    return C * std::pow(300.0, 1.5) * std::exp(-Eg * 1.6e-19 / (2 * 1.38e-23 * 300));
}

}  // namespace qimtest
