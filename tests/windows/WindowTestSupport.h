// What the window tests share: the Qt application on the offscreen platform,
// answering modal dialogs from a timer, and direct reads of a database file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <memory>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QImage>
#include <QWidget>

#include "tests/support/FileText.h"
#include "tests/support/HostHarness.h"

namespace qimtest {

// The one QApplication of the test program (created on first use).
QApplication& Application();

// Bumped by StopModalWatchers: watchers of an older generation give up.
int& WatcherGeneration();
inline void StopModalWatchers() { ++WatcherGeneration(); }

// Runs `action` on the first modal window of class T that appears, polling from
// the event loop; `seen` counts the windows answered.
template <class T>
void WhenModal(std::function<void(T*)> action, int* seen = nullptr)
{
    auto poll = std::make_shared<std::function<void()>>();
    const int generation = WatcherGeneration();
    *poll = [action, seen, poll, generation] {
        if (generation != WatcherGeneration())
            return;
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            if (window->isVisible()) {
                if (seen != nullptr)
                    ++*seen;
                action(window);
                return;
            }
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(10, *poll);
}

// Waits until the event loop has handled what was posted before the call (a
// timer of its own comes after it): whatever a click set in motion has then
// happened, and a test may assert that nothing appeared. False on a timeout.
inline bool PostedEventsHandled(int timeoutMs = 10000)
{
    bool reached = false;
    QTimer::singleShot(0, [&reached] { reached = true; });
    return QTest::qWaitFor([&reached] { return reached; }, timeoutMs);
}

// The records of a database file, read through the database library of `host`.
struct StoredRecord {
    std::u16string name, text;
    std::vector<double> numbers;
};
std::vector<StoredRecord> ReadDatabase(const HostHarness& host, const std::string& file);

// Makes a folder refuse new files (and so a save into it); false when the
// system will not.
bool MakeFolderUnwritable(const std::string& folder);
void MakeFolderWritable(const std::string& folder);

// Saves a grabbed window to <build>/bin/window-png/<name>.png and returns the path.
std::string SaveGrab(QWidget& window, const std::string& name);

// Independent ni at 300 K: C * 300^1.5 * exp(-Eg * 1.6e-19 / (2 * 1.38e-23 * 300)).
double NiByHand(double C, double Eg);

}  // namespace qimtest
