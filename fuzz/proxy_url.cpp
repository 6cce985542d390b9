// Fuzz target for proxy URLs as the environment names them. Checks that a usable proxy is a
// sound server (RequireSoundServer), that any other reading leaves the server untouched, and
// that a server read back from "http://user:password@host:port", its credentials escaped
// byte for byte, is the same server.
#include <cstddef>
#include <cstdint>

#include "fuzz/proxy_fuzz.h"
#include "net/proxy/proxy_url.h"

namespace {

WideString Escaped(const WideString& text) {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    WideString escaped;
    ForEachCodePoint(text, [&escaped](std::uint32_t point) {
        PutUtf8(point, [&escaped](std::uint32_t byte) {
            escaped += {u'%', kHex[byte >> 4], kHex[byte & 0xF]};
        });
    });
    return escaped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const WideString text = FuzzText(data, size);
    CProxyServer server;
    server.host = u"untouched";
    if (ReadProxyUrl(text, server) != ProxyUrlReading::kUsable) {
        RequireFuzzProperty(server.host == u"untouched" && server.port == 0);
        return 0;
    }
    RequireSoundServer(server, true);
    const bool ipv6 = server.host.find(u':') != WideString::npos;
    WideString again = u"http://";
    if (server.hasCredentials) {
        again += Escaped(server.user) + u':' + Escaped(server.password) + u'@';
    }
    again += ipv6 ? u'[' + server.host + u']' : server.host;
    again += u':';
    for (const char c : std::to_string(server.port)) {
        again += static_cast<char16_t>(c);
    }
    CProxyServer read;
    RequireFuzzProperty(ReadProxyUrl(again, read) == ProxyUrlReading::kUsable);
    RequireFuzzProperty(read == server);
    return 0;
}
