// Saving the stored transistors when the system gets in the way: the process
// killed at any step of a save, a folder the user may not write, a file the
// user may not read, a disk that takes no more bytes. The file a user had
// stays whole and readable in every case, and each refusal is reported.
// Real permission checks need an ordinary user: those cases run in a child
// process that, run as root, drops to the user "nobody", since root reads and
// writes anything.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "family/tabor/Database.h"
#include "family/tabor/SaveSteps.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/Errors.h"
#include "plugin/ModuleState.h"
#include "tests/reliability/PluginHost.h"
#include "tests/support/ChildProcess.h"

using namespace reltest;
using qimtest::BecomeUnprivileged;
using qimtest::ChildResult;
using qimtest::InChild;

namespace {

tabor::Database TwoRecords(double area)
{
    std::vector<double> numbers = NpnNumbers();
    numbers[29] = area;
    tabor::Database database;
    database.records.push_back(Stored("OLD1", numbers));
    database.records.push_back(Stored("OLD2", numbers));
    return database;
}

// The plug-in's own export path (the selector's): load, replace record 1's
// numbers with `area` in field 29, save, close. Returns "saved" or "refused",
// then the report lines.
std::string ExportThroughThePlugin(PluginHost& host, double area)
{
    using namespace qimtra;
    DatabaseSession session;
    std::string out;
    if (!session.Load(Erreur::ValiderLoadDB) || session.Records() == 0) {
        out = "not loaded";
    } else {
        State().NombresTr = NpnNumbers();
        State().NombresTr[29] = area;
        const bool saved = session.WriteNumbers(1, Erreur::ExportWriteNum) && session.Save(Erreur::ExportSaveDB);
        session.Close(Erreur::ValiderCloseDB);
        out = saved ? "saved" : "refused";
    }
    for (const std::string& line : host.TakeLines())
        out += "\n" + line;
    return out;
}

// A save whose process dies at one step: the step's own work is done up to the
// point named, then the process ends at once, as a kill or a power cut would
// end it (the data written so far is pushed to the disk first).
enum class Death { BeforeCreate, AfterCreate, MidWrite, AfterWrite, AfterFlush, AfterSync, AfterLink,
                   AfterClose, AfterRename };

const char* DeathName(Death death)
{
    switch (death) {
    case Death::BeforeCreate: return "before create";
    case Death::AfterCreate: return "after create";
    case Death::MidWrite: return "in the middle of the write";
    case Death::AfterWrite: return "after write";
    case Death::AfterFlush: return "after flush";
    case Death::AfterSync: return "after sync";
    case Death::AfterLink: return "after link";
    case Death::AfterClose: return "after close";
    case Death::AfterRename: return "after rename";
    }
    return "?";
}

class DyingSteps : public tabor::PosixSaveSteps {
public:
    explicit DyingSteps(Death death) : death_(death) {}

    FILE* Create(const std::string& target, std::string* tempPath) override
    {
        DieAt(Death::BeforeCreate);
        FILE* file = PosixSaveSteps::Create(target, tempPath);
        DieAt(Death::AfterCreate);
        return file;
    }
    bool Write(FILE* file, std::string_view data) override
    {
        if (death_ == Death::MidWrite) {
            PosixSaveSteps::Write(file, data.substr(0, data.size() / 2));
            std::fflush(file);
            ::fsync(::fileno(file));
            _exit(0);
        }
        const bool ok = PosixSaveSteps::Write(file, data);
        DieAt(Death::AfterWrite);
        return ok;
    }
    bool Flush(FILE* file) override
    {
        const bool ok = PosixSaveSteps::Flush(file);
        DieAt(Death::AfterFlush);
        return ok;
    }
    bool Sync(FILE* file) override
    {
        const bool ok = PosixSaveSteps::Sync(file);
        DieAt(Death::AfterSync);
        return ok;
    }
    bool Link(FILE* file, const std::string& target, std::string* tempPath) override
    {
        const bool ok = PosixSaveSteps::Link(file, target, tempPath);
        DieAt(Death::AfterLink);
        return ok;
    }
    bool Close(FILE* file) override
    {
        const bool ok = PosixSaveSteps::Close(file);
        DieAt(Death::AfterClose);
        return ok;
    }
    bool Rename(const std::string& from, const std::string& to) override
    {
        const bool ok = PosixSaveSteps::Rename(from, to);
        DieAt(Death::AfterRename);
        return ok;
    }

private:
    void DieAt(Death here) const
    {
        if (death_ == here)
            _exit(0);
    }
    Death death_;
};

}  // namespace

TEST(SaveFaults, AProcessKilledAtAnyStepOfASaveLeavesAWholeFile)
{
    const tabor::Database before = TwoRecords(1e-9);
    tabor::Database after = TwoRecords(2e-9);
    after.records[0].name = u"NEW1";
    for (Death death : {Death::BeforeCreate, Death::AfterCreate, Death::MidWrite, Death::AfterWrite,
                        Death::AfterFlush, Death::AfterSync, Death::AfterLink, Death::AfterClose,
                        Death::AfterRename}) {
        SCOPED_TRACE(DeathName(death));
        PluginHost host;
        host.WriteDatabase(before);
        const std::string oldBytes = host.ReadBytes();
        const ChildResult child = InChild([&] {
            DyingSteps dying(death);
            std::string error;
            tabor::SaveDatabase(host.DatabaseFile(), after, dying, &error);
            return std::string("the save ran to its end: ") + error;
        });
        ASSERT_TRUE(child.exited);
        EXPECT_EQ(child.text, "") << "the process did not die where it was meant to";

        // Before the rename the old file is there byte for byte; after it, the new one.
        if (death == Death::AfterRename)
            EXPECT_EQ(host.ReadBytes(), tabor::SerializeDatabase(after));
        else
            EXPECT_EQ(host.ReadBytes(), oldBytes);
        // The plug-in reads it as it is, whatever the dead save left beside it.
        EXPECT_EQ(Utf8(host.List()), death == Death::AfterRename ? "PTransistor;INEW1;IOLD2;"
                                                                   : "PTransistor;IOLD1;IOLD2;");
        // And the next save works, replaces it and leaves nothing of the dead one behind.
        EXPECT_EQ(ExportThroughThePlugin(host, 3e-9), "saved");
        EXPECT_TRUE(host.Make(0));
        EXPECT_EQ(host.Block()[29], 3e-9);
        EXPECT_EQ(host.FolderEntries(), std::vector<std::string>{"DBTrans.xml"});
    }
}

TEST(SaveFaults, AFolderTheUserMayNotWriteRefusesTheSaveAndKeepsTheFile)
{
    PluginHost host;
    host.WriteDatabase(TwoRecords(1e-9));
    const std::string oldBytes = host.ReadBytes();
    // The file itself could be written; only the folder stands in the way.
    chmod(host.folder().c_str(), 0555);
    chmod(host.DatabaseFile().c_str(), 0666);
    const ChildResult child = InChild([&] {
        if (!BecomeUnprivileged())
            return std::string("cannot become nobody: ") + std::strerror(errno);
        return ExportThroughThePlugin(host, 2e-9);
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.text.substr(0, child.text.find('\n')), "refused") << child.text;
    EXPECT_NE(child.text.find("DBTrans.xml: not saved: SaveDB: cannot create a temporary file"), std::string::npos)
        << child.text;
    EXPECT_NE(child.text.find("Permission denied"), std::string::npos) << child.text;
    EXPECT_EQ(host.ReadBytes(), oldBytes);
    EXPECT_EQ(host.FolderEntries(), std::vector<std::string>{"DBTrans.xml"});
}

TEST(SaveFaults, AFileTheUserMayNotReadListsNothingAndSaysWhy)
{
    PluginHost host;
    host.WriteDatabase(TwoRecords(1e-9));
    const std::string oldBytes = host.ReadBytes();
    chmod(host.folder().c_str(), 0755);
    chmod(host.DatabaseFile().c_str(), 0200);
    const ChildResult child = InChild([&] {
        if (!BecomeUnprivileged())
            return std::string("cannot become nobody: ") + std::strerror(errno);
        std::string out = Utf8(host.List());
        out += "\n" + std::string(host.Make(0) ? "made" : "not made");
        out += "\n" + ExportThroughThePlugin(host, 2e-9);
        return out;
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.text.substr(0, child.text.find('\n')), "PTransistor;") << child.text;
    EXPECT_NE(child.text.find("\nnot made\n"), std::string::npos) << child.text;
    EXPECT_NE(child.text.find("\nnot loaded"), std::string::npos) << child.text;
    EXPECT_NE(child.text.find("cannot open"), std::string::npos) << child.text;
    EXPECT_NE(child.text.find("Permission denied"), std::string::npos) << child.text;
    chmod(host.DatabaseFile().c_str(), 0600);  // readable again, also when the test is not run as root
    EXPECT_EQ(host.ReadBytes(), oldBytes);
}

TEST(SaveFaults, ADiskThatTakesNoMoreBytesRefusesTheSaveAndKeepsTheFile)
{
    PluginHost host;
    host.WriteDatabase(TwoRecords(1e-9));
    const std::string oldBytes = host.ReadBytes();
    // Only half of the new file fits; root is held to the file size limit too.
    const ChildResult child = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{oldBytes.size() / 2, oldBytes.size() / 2};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("cannot limit the file size");
        return ExportThroughThePlugin(host, 2e-9);
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.text.substr(0, child.text.find('\n')), "refused") << child.text;
    EXPECT_NE(child.text.find("File too large"), std::string::npos) << child.text;
    EXPECT_EQ(host.ReadBytes(), oldBytes);
    EXPECT_EQ(host.FolderEntries(), std::vector<std::string>{"DBTrans.xml"}) << "the temporary file was left behind";
}
