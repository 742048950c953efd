// A host for the Win32 windows' tests: the library table with the plug-in
// found from entry 1 (as a host lists it, so that help requests name it), a
// copy of the sample database in a folder of its own, and a top-level window
// standing for the host's main window.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/HostHarness.h"

namespace qimtest {

class HostMainWindow {
public:
    HostMainWindow();
    ~HostMainWindow();
    HWND window = nullptr;
};

std::vector<LibraryEntry> LibrariesWithThePluginSecond();

class Win32WindowTest : public ::testing::Test {
protected:
    Win32WindowTest();
    ~Win32WindowTest() override;

    HostHarness host{LibrariesWithThePluginSecond()};
    HostMainWindow main;
    std::string folder;    // holds DBTrans.xml, a copy of the sample
    std::string database;  // its path
    std::wstring databaseW;
};

// The file's bytes.
std::string FileBytes(const std::string& file);
// The number of help requests (WM_USER+10) for `topic` the host received.
int HelpRequests(const RecordingWindow& window, uintptr_t topic);

}  // namespace qimtest
