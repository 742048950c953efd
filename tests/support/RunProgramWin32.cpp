// RunProgram on Windows: the program started with CreateProcessW on a wide
// command line quoted as CommandLineToArgvW splits it, a wide environment
// block, and its stdout and stderr read through pipes of their own.
#include "tests/support/RunProgram.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <thread>

#include "platform/Text.h"

namespace qimtest {
namespace {

std::wstring Wide(const std::string& text)
{
    // wchar_t holds 16 bits on Windows, so each UTF-16 unit is copied unchanged, surrogate pairs
    // included.
    const std::u16string wide = platform::FromUtf8(text);
    return std::wstring(wide.begin(), wide.end());
}


// One argument as the C runtime's parser reads it back: in quotes, with the
// backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& arg)
{
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes act as escapes only in front of a quote, so the run before a quote is
        // doubled and one more escapes the quote itself: a\"b becomes a\\\"b. Before any other
        // character the run goes out as it is.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// The environment of this process with the changes, sorted as Windows wants it.
std::wstring Environment(const std::vector<std::string>& set, const std::vector<std::string>& unset)
{
    auto upper = [](std::wstring name) {
        std::transform(name.begin(), name.end(), name.begin(), ::towupper);
        return name;
    };
    std::map<std::wstring, std::wstring> entries;  // by upper-case name
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* p = block; *p != 0; p += wcslen(p) + 1) {
        const std::wstring entry(p);
        // The search starts at 1 because Windows keeps entries such as =C:=C:\dir, whose names
        // begin with an equals sign.
        const size_t equals = entry.find(L'=', 1);
        if (equals != std::wstring::npos)
            entries[upper(entry.substr(0, equals))] = entry;
    }
    FreeEnvironmentStringsW(block);
    for (const std::string& name : unset)
        entries.erase(upper(Wide(name)));
    // Set is applied after unset, so a name in both lists ends up set. The upper-case keys make
    // Path replace PATH instead of standing beside it.
    for (const std::string& entry : set) {
        const std::wstring wide = Wide(entry);
        entries[upper(wide.substr(0, wide.find(L'=')))] = wide;
    }
    std::wstring out;
    for (const auto& [name, entry] : entries)
        out += entry + L'\0';
    // A second null after the last entry ends the block.
    return out + L'\0';
}

// Reads a pipe to its end in a thread of its own.
class PipeReader {
public:
    explicit PipeReader(HANDLE pipe) : pipe_(pipe), thread_([this] {
        char chunk[4096];
        DWORD n = 0;
        while (ReadFile(pipe_, chunk, sizeof chunk, &n, nullptr) && n > 0)
            text_.append(chunk, n);
    }) {}
    std::string Finish()
    {
        // The thread stops once no writer holds the pipe open; text_ may be read only after the
        // join.
        thread_.join();
        CloseHandle(pipe_);
        return text_;
    }

private:
    // Members are initialised in this order, and the thread uses pipe_ and text_ at once, so
    // thread_ has to come last.
    HANDLE pipe_;
    std::string text_;
    std::thread thread_;
};

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment, const std::vector<std::string>& unset,
                      int secondsAllowed)
{
    ProgramRun run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) || !CreatePipe(&errRead, &errWrite, &inherit, 0))
        return run;
    // The child inherits the write ends but must not get the read ends, which belong to this
    // process alone.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                               nullptr);

    std::wstring commandLine = Quoted(Wide(program));
    for (const std::string& arg : args)
        commandLine += L" " + Quoted(Wide(arg));
    std::wstring block = Environment(environment, unset);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the mutable buffer of a local
    // string.
    const bool started = CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &process);
    // While this process holds a write end, the readers never see the end of the pipe and Finish
    // would wait forever.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (input != INVALID_HANDLE_VALUE)
        CloseHandle(input);
    // Both pipes are drained while the child runs; a full pipe would block it until its time ran
    // out.
    PipeReader out(outRead), err(errRead);
    if (!started) {
        run.out = out.Finish();
        run.err = err.Finish() + "cannot start " + program + " (error " + std::to_string(GetLastError()) + ")";
        return run;
    }
    bool killed = false;
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(secondsAllowed) * 1000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess returns before the process is gone, so this wait comes before the exit
        // code is read.
        WaitForSingleObject(process.hProcess, INFINITE);
        killed = true;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.out = out.Finish();
    run.err = err.Finish();
    if (killed)
        run.err += "\n" + program + " was ended after " + std::to_string(secondsAllowed) + " s";
    run.status = static_cast<int>(code);
    return run;
}

}  // namespace qimtest
