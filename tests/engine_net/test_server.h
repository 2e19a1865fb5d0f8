#pragma once
// Starts tests/engine_net/http_server.py on 127.0.0.1 for one test process: plain HTTP and, with
// a folder for its certificates, HTTPS with a CA made at that moment. The server ends when this
// object does (its standard input closes, then it is ended by its pid).
#include <filesystem>
#include <string>
#include <vector>

namespace nettest
{
class TestServer final
{
public:
    // `tlsDir` empty: HTTP only. `extraArgs` go to the server as they are ("--answers FILE",
    // "--log FILE": see http_server.py). Throws when the server does not come up.
    explicit TestServer (const std::filesystem::path& tlsDir = {}, const std::vector<std::string>& extraArgs = {});
    ~TestServer();
    TestServer (const TestServer&) = delete;
    TestServer& operator= (const TestServer&) = delete;

    std::string http (const std::string& path) const;     // "http://127.0.0.1:PORT" + path
    std::string https (const std::string& path) const;
    int httpPort() const noexcept { return plainPort; }
    int httpsPort() const noexcept { return securePort; }
    std::filesystem::path caFile() const { return tls / "ca.pem"; }

private:
    void end();
    std::filesystem::path tls;
    int pid = -1, input = -1;
    int plainPort = 0, securePort = 0;
};

// A loopback port on which nothing listens (bound, then released).
int closedPort();
} // namespace nettest
