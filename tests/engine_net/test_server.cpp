/*
 * Runs a Python HTTP server as a child process over two pipes: one holds its standard input open,
 * the other brings back one line with its ports. The constructor blocks until that line or end of
 * file arrives, so the URL builders have their ports once it returns.
 */
#include "test_server.h"

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nettest
{
TestServer::TestServer (const std::filesystem::path& tlsDir, const std::vector<std::string>& extraArgs) : tls (tlsDir)
{
    std::vector<std::string> args = { "python3", TRAXELO_HTTP_SERVER_PY };
    if (! tls.empty())
        args.insert (args.end(), { "--tls-dir", tls.string() });
    args.insert (args.end(), extraArgs.begin(), extraArgs.end());
    // These pointers reach into the strings of `args`, so `args` must stay unchanged until execvp.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    int toChild[2], fromChild[2];
    if (::pipe (toChild) != 0 || ::pipe (fromChild) != 0)
        throw std::runtime_error ("pipe failed");
    pid = ::fork();
    if (pid < 0)
        throw std::runtime_error ("fork failed");
    if (pid == 0)
    {
        ::dup2 (toChild[0], 0);
        ::dup2 (fromChild[1], 1);
        ::close (toChild[0]);
        ::close (toChild[1]);
        ::close (fromChild[0]);
        ::close (fromChild[1]);
        ::execvp ("python3", argv.data());
        ::_exit (127);
    }
    ::close (toChild[0]);
    ::close (fromChild[1]);
    input = toChild[1];
    std::FILE* out = ::fdopen (fromChild[0], "r");
    char line[128] = {};
    const bool read = out != nullptr && std::fgets (line, sizeof (line), out) != nullptr;
    if (out != nullptr)
        std::fclose (out);
    // Both numbers are required, even without TLS: "ready 8080 0" converts two, "ready 8080" only
    // one and fails.
    if (! read || std::sscanf (line, "ready %d %d", &plainPort, &securePort) != 2)
    {
        // A constructor that throws gets no destructor call, so the child is stopped and reaped
        // here.
        end();
        throw std::runtime_error ("the test server did not start");
    }
}

TestServer::~TestServer()
{
    end();
}

void TestServer::end()
{
    if (input >= 0)
        ::close (input);
    // The -1 marks make a second call do nothing.
    input = -1;
    if (pid > 0)
    {
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
    }
    pid = -1;
}

std::string TestServer::http (const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string (plainPort) + path;
}

std::string TestServer::https (const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string (securePort) + path;
}

int closedPort()
{
    const int s = ::socket (AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the kernel to pick a free one, which getsockname then reads back.
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t len = sizeof (a);
    ::bind (s, reinterpret_cast<sockaddr*> (&a), sizeof (a));
    ::getsockname (s, reinterpret_cast<sockaddr*> (&a), &len);
    ::close (s);
    return ntohs (a.sin_port);
}
} // namespace nettest
