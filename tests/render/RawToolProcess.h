#pragma once

// The built tarnix-render started with arguments as raw bytes, for names that
// are not UTF-8 (which a juce::String cannot carry to the command line).

#include "RenderTestSupport.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarnix::test
{
class RawToolProcess
{
public:
    explicit RawToolProcess (const std::vector<std::string>& args, const juce::File& workingDir = {})
    {
        std::vector<std::string> command { TARNIX_RENDER_PATH };
        command.insert (command.end(), args.begin(), args.end());
        std::vector<char*> argv;

        for (auto& arg : command)
            argv.push_back (arg.data());

        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, logs.path ("stdout").toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&actions, 2, logs.path ("stderr").toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        if (workingDir != juce::File())
            posix_spawn_file_actions_addchdir_np (&actions, workingDir.getFullPathName().toRawUTF8());

        started = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~RawToolProcess()
    {
        if (started && ! finished)
            wait (0);
    }

    // The exit status; -1 when it had to be killed at the deadline.
    int wait (int timeoutMs = 60000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (started && ! finished)
        {
            int status = 0;

            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                finished = true;
                exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }
            else if (juce::Time::getMillisecondCounter() >= deadline)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                finished = true;
                ADD_FAILURE() << "tarnix-render still ran after " << timeoutMs << " ms and was killed";
            }
            else
            {
                juce::Thread::sleep (2);
            }
        }

        return exitStatus;
    }

    // Bytes as written, not decoded.
    std::string out() const { return contents (logs.path ("stdout").toStdString()); }
    std::string err() const { return contents (logs.path ("stderr").toStdString()); }

    static std::string contents (const std::string& path)
    {
        std::ifstream stream (path, std::ios::binary);
        std::stringstream buffer;
        buffer << stream.rdbuf();
        return buffer.str();
    }

private:
    TempDir logs;
    pid_t pid = 0;
    bool started = false, finished = false;
    int exitStatus = -1;
};

struct RawRun
{
    int exitCode = -1;
    std::string out, err;
};

inline RawRun runRaw (const std::vector<std::string>& args, const juce::File& workingDir = {})
{
    RawToolProcess process (args, workingDir);
    RawRun run;
    run.exitCode = process.wait();
    run.out = process.out();
    run.err = process.err();
    return run;
}

// `dir`/`name`, the name in bytes.
inline std::string rawPath (const juce::File& dir, const std::string& name)
{
    return dir.getFullPathName().toStdString() + "/" + name;
}
} // namespace tarnix::test
