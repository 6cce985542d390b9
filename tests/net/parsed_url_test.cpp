// URL record: splitting (one table), composing, the scheme table and the setters' capacities.
#include <gtest/gtest.h>

#include <string>

#include "net/url/parsed_url.h"
#include "platform/hresult_exception.h"

namespace {

std::u16string Repeat(char16_t c, std::size_t count) {
    return std::u16string(count, c);
}

struct SplitCase {
    const char* name;
    std::u16string text;
    bool ok;
    std::u16string scheme = u"";
    int kind = -1;
    std::u16string user = u"", password = u"", host = u"";
    int port = 0;
    std::u16string path = u"", query = u"";
};

std::vector<SplitCase> SplitCases() {
    const std::u16string h256 = Repeat(u'h', 256), u128 = Repeat(u'u', 128),
                         p128 = Repeat(u'p', 128), s32 = Repeat(u's', 32),
                         path2048 = u"/" + Repeat(u'a', 2047), q2048 = u"?" + Repeat(u'q', 2047);
    return {
        // name, text, ok, scheme, kind, user, password, host, port, path, query
        {"full form", u"http://user@host:81/a/b?x=1#f", true, u"http", 2, u"user", u"", u"host", 81,
         u"/a/b", u"?x=1#f"},
        {"user and password", u"http://me:secret@host/p", true, u"http", 2, u"me", u"secret",
         u"host", 80, u"/p", u""},
        {"user, password and port", u"ftp://me:pw@host:2121/f", true, u"ftp", 0, u"me", u"pw",
         u"host", 2121, u"/f", u""},
        {"host only", u"http://host", true, u"http", 2, u"", u"", u"host", 80, u"", u""},
        {"host and port only", u"http://host:81", true, u"http", 2, u"", u"", u"host", 81, u"",
         u""},
        {"empty port text reads 0", u"http://host:/x", true, u"http", 2, u"", u"", u"host", 0,
         u"/x", u""},
        {"upper-case scheme kept", u"HTTP://Host/", true, u"HTTP", 2, u"", u"", u"Host", 80, u"/",
         u""},
        {"no scheme", u"host/path", false},
        {"unknown scheme", u"foo://h/p", true, u"foo", -1, u"", u"", u"h", 0, u"/p", u""},
        {"single slash after scheme", u"http:/p", true, u"http", 2, u"", u"", u"", 80, u"/p", u""},
        {"scheme alone", u"http:", true, u"http", 2, u"", u"", u"", 80, u"", u""},
        {"query without path", u"http://h?q", true, u"http", 2, u"", u"", u"h", 80, u"", u"?q"},
        {"hash stays in host", u"http://h#f/x", true, u"http", 2, u"", u"", u"h#f", 80, u"/x", u""},
        {"hash starts the query", u"http://h/p#frag?x", true, u"http", 2, u"", u"", u"h", 80, u"/p",
         u"#frag?x"},
        {"file keeps ? in path", u"file://server/share?a", true, u"file", 4, u"", u"", u"", 0,
         u"server/share?a", u""},
        {"file with drive", u"file:///c:/dir/f.txt", true, u"file", 4, u"", u"", u"", 0,
         u"/c:/dir/f.txt", u""},
        {"file with single slash", u"file:/etc/x#y", true, u"file", 4, u"", u"", u"", 0,
         u"/etc/x#y", u""},
        {"no IPv6 literal splitting", u"http://[::1]:80/", true, u"http", 2, u"", u"", u"[", 0,
         u"/", u""},
        {"mailto", u"mailto:name@place", true, u"mailto", 6, u"name", u"", u"place", 0, u"", u""},
        {"mailto with slashes", u"mailto://name@place", false},
        {"news port is 0", u"news://h:119/g", true, u"news", 5, u"", u"", u"h", 0, u"/g", u""},
        {"gopher default", u"gopher://h", true, u"gopher", 1, u"", u"", u"h", 70, u"", u""},
        {"https default", u"https://h/", true, u"https", 3, u"", u"", u"h", 443, u"/", u""},
        {"socks default", u"socks://h/", true, u"socks", 7, u"", u"", u"h", 1080, u"/", u""},
        {"ftp default", u"ftp://h/", true, u"ftp", 0, u"", u"", u"h", 21, u"/", u""},
        {"port past 65535 keeps low bits", u"http://h:65536/", true, u"http", 2, u"", u"", u"h", 0,
         u"/", u""},
        {"port 65537", u"http://h:65537/", true, u"http", 2, u"", u"", u"h", 1, u"/", u""},
        {"negative port", u"http://h:-1/", true, u"http", 2, u"", u"", u"h", 65535, u"/", u""},
        {"plus sign and blanks", u"http://h: +81/", true, u"http", 2, u"", u"", u"h", 81, u"/",
         u""},
        {"digits stop at letters", u"http://h:8x1/", true, u"http", 2, u"", u"", u"h", 8, u"/",
         u""},
        {"port keeps a following query", u"http://h:81?q", true, u"http", 2, u"", u"", u"h", 81,
         u"", u"?q"},
        {"query after the port, then a path-like tail", u"http://h:81?q/x", true, u"http", 2, u"",
         u"", u"h", 81, u"", u"?q/x"},
        {"password holds a question mark", u"http://u:p?x@h/", true, u"http", 2, u"u", u"p?x", u"h",
         80, u"/", u""},
        {"second user part after a port and query mark", u"http://u@h:81?x@y", false},
        {"port text of 128 digits before a query is too long",
         u"ftp://h:" + Repeat(u'1', 128) + u"?q", false},
        {"port and query text of 128 together", u"ftp://h:" + Repeat(u'0', 125) + u"7?q", true,
         u"ftp", 0, u"", u"", u"h", 7, u"", u"?q"},
        {"second user part", u"http://a@b@c/", false},
        {"second user part with password", u"http://a:b@c:d@e/", false},
        {"user only", u"http://u@", true, u"http", 2, u"u", u"", u"", 80, u"", u""},
        {"empty user with password", u"http://:pw@h/", false},
        {"colon first gives empty scheme", u":x", true, u"", -1, u"", u"", u"x", 0, u"", u""},
        {"scheme of 32", s32 + u"://h", true, s32, -1, u"", u"", u"h", 0, u"", u""},
        {"scheme of 33", s32 + u"s://h", false},
        {"host of 256", u"http://" + h256 + u"/", true, u"http", 2, u"", u"", h256, 80, u"/", u""},
        {"host of 257", u"http://" + h256 + u"h/", false},
        {"host of 256 ended by text end", u"http://" + h256, true, u"http", 2, u"", u"", h256, 80,
         u"", u""},
        {"host of 257 ended by text end", u"http://" + h256 + u"h", false},
        {"host of 256 with port", u"http://" + h256 + u":1/", true, u"http", 2, u"", u"", h256, 1,
         u"/", u""},
        {"user of 128", u"http://" + u128 + u"@h/", true, u"http", 2, u128, u"", u"h", 80, u"/",
         u""},
        {"user of 129", u"http://" + u128 + u"u@h/", false},
        {"password of 128", u"http://u:" + p128 + u"@h/", true, u"http", 2, u"u", p128, u"h", 80,
         u"/", u""},
        {"password of 129", u"http://u:" + p128 + u"p@h/", false},
        {"port text of 128", u"http://h:" + Repeat(u'0', 127) + u"7/", true, u"http", 2, u"", u"",
         u"h", 7, u"/", u""},
        {"port text of 129", u"http://h:" + Repeat(u'0', 128) + u"7/", false},
        {"path of 2048", u"http://h" + path2048, true, u"http", 2, u"", u"", u"h", 80, path2048,
         u""},
        {"path of 2049", u"http://h" + path2048 + u"a", false},
        {"query of 2048", u"http://h/" + q2048, true, u"http", 2, u"", u"", u"h", 80, u"/", q2048},
        {"query of 2049", u"http://h/" + q2048 + u"q", false},
        {"segment of 2088 before the scheme", Repeat(u'x', 2088) + u":", false},
        {"segment of 2089 in the authority", u"http://" + Repeat(u'h', 2089) + u"/", false},
        {"path of 2088 in the working buffer", u"http://h/" + Repeat(u'p', 2087), false},
        {"path of 2089 in the working buffer", u"http://h/" + Repeat(u'p', 2088), false},
        {"empty text", u"", false},
    };
}

TEST(ParsedUrl, SplitsTable) {
    for (const auto& c : SplitCases()) {
        CParsedUrl url;
        const bool ok = url.Parse(c.text.c_str());
        ASSERT_EQ(ok, c.ok) << c.name;
        if (!ok) {
            EXPECT_EQ(url.SchemeKind(), SchemeUnknown) << c.name << ": left empty";
            EXPECT_EQ(url.Port(), 0) << c.name;
            EXPECT_EQ(url.SchemeLength() + url.HostLength() + url.UserLength() +
                          url.PasswordLength() + url.PathLength() + url.QueryLength(),
                      0u)
                << c.name;
            EXPECT_EQ(url.Host()[0], 0) << c.name;
            continue;
        }
        EXPECT_EQ(std::u16string(url.SchemeText()), c.scheme) << c.name;
        EXPECT_EQ(url.SchemeKind(), c.kind) << c.name;
        EXPECT_EQ(std::u16string(url.UserText()), c.user) << c.name;
        EXPECT_EQ(std::u16string(url.PasswordText()), c.password) << c.name;
        EXPECT_EQ(std::u16string(url.Host()), c.host) << c.name;
        EXPECT_EQ(url.Port(), c.port) << c.name;
        EXPECT_EQ(std::u16string(url.Path()), c.path) << c.name;
        EXPECT_EQ(std::u16string(url.Query()), c.query) << c.name;
        EXPECT_EQ(url.HostLength(), c.host.size()) << c.name;
        EXPECT_EQ(url.PathLength(), c.path.size()) << c.name;
        EXPECT_EQ(url.QueryLength(), c.query.size()) << c.name;
    }
}

TEST(ParsedUrl, FailedParseEmptiesAFilledRecord) {
    CParsedUrl url;
    ASSERT_TRUE(url.Parse(u"http://user:pw@host:81/p?q"));
    EXPECT_FALSE(url.Parse(u"http://a@b@c/"));
    EXPECT_EQ(url.SchemeLength(), 0u);
    EXPECT_EQ(url.UserLength(), 0u);
    EXPECT_EQ(url.PasswordLength(), 0u);
    EXPECT_EQ(url.HostLength(), 0u);
    EXPECT_EQ(url.PathLength(), 0u);
}

std::u16string Composed(const CParsedUrl& url) {
    std::uint32_t capacity = url.ComposedLength() + 1;
    std::u16string out(capacity, u'#');
    EXPECT_TRUE(url.Compose(&out[0], &capacity));
    EXPECT_EQ(capacity, url.ComposedLength());
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return out;
}

TEST(ParsedUrl, ComposeRoundTrips) {
    const struct {
        const char16_t* text;
        const char16_t* composed;
    } cases[] = {
        {u"http://host:81", u"http://host:81"},
        {u"http://host:80/x", u"http://host/x"},
        {u"HTTP://Host/", u"HTTP://Host/"},
        {u"http://user@host:81/a/b?x=1#f", u"http://user@host:81/a/b?x=1#f"},
        {u"http://me:pw@h/p", u"http://me:pw@h/p"},
        {u"mailto:name@place", u"mailto:name@place"},
        {u"foo://h/p", u"foo://h/p"},
        {u"http://h:0/", u"http://h:0/"},
        {u"http://h:65535/", u"http://h:65535/"},
        {u"https://h:443/s?q", u"https://h/s?q"},
        {u"http://h?q", u"http://h?q"},
    };
    for (const auto& c : cases) {
        CParsedUrl url;
        ASSERT_TRUE(url.Parse(c.text)) << std::string(c.text, c.text + 4);
        EXPECT_EQ(Composed(url), c.composed);
        CParsedUrl again;
        ASSERT_TRUE(again.Parse(Composed(url).c_str()));
        EXPECT_EQ(Composed(again), c.composed);
    }
}

TEST(ParsedUrl, ComposeAddsSlashBeforeARelativePath) {
    CParsedUrl url;
    ASSERT_TRUE(url.SetHost(u"h"));
    ASSERT_TRUE(url.SetPath(u"rel/x"));
    EXPECT_EQ(Composed(url), u"http://h/rel/x");
    ASSERT_TRUE(url.SetPath(u"\\win"));
    EXPECT_EQ(Composed(url), u"http://h\\win");
    ASSERT_TRUE(url.SetHost(u""));
    ASSERT_TRUE(url.SetPath(u"rel"));
    EXPECT_EQ(Composed(url), u"http://rel");
}

TEST(ParsedUrl, ComposeReportsTheNeededSize) {
    CParsedUrl url;
    ASSERT_TRUE(url.Parse(u"http://host:81/p"));
    const std::uint32_t length = url.ComposedLength();
    EXPECT_EQ(length, 16u);  // "http://host:81/p"

    std::uint32_t capacity = 100;
    EXPECT_FALSE(url.Compose(nullptr, &capacity));
    EXPECT_EQ(capacity, length + 1);

    char16_t small[16];
    capacity = 16;
    for (auto& unit : small) {
        unit = u'#';
    }
    EXPECT_FALSE(url.Compose(small, &capacity));
    EXPECT_EQ(capacity, length + 1);
    EXPECT_EQ(small[0], u'#') << "nothing written into a short buffer";

    char16_t exact[17];
    capacity = 17;
    EXPECT_TRUE(url.Compose(exact, &capacity));
    EXPECT_EQ(capacity, length);
    EXPECT_EQ(std::u16string(exact), u"http://host:81/p");

    EXPECT_FALSE(url.Compose(exact, nullptr));
}

TEST(ParsedUrl, ComposedLengthCountsSeparatorsThatAreNotWritten) {
    CParsedUrl url;
    url.Reset();
    ASSERT_TRUE(url.SetPath(u"/p"));
    ASSERT_TRUE(url.SetPort(81));
    // "://" and ":81" are counted though an empty scheme and host write neither.
    EXPECT_EQ(url.ComposedLength(), 0u + 1 + 2 + 3 + 2);
    EXPECT_EQ(Composed(url), u"/p");
}

TEST(ParsedUrl, FreshRecordReadsHttp) {
    CParsedUrl url;
    EXPECT_EQ(std::u16string(url.SchemeText()), u"http");
    EXPECT_EQ(url.SchemeKind(), SchemeHttp);
    EXPECT_EQ(url.Port(), 80);
    EXPECT_EQ(url.HostLength() + url.PathLength() + url.QueryLength() + url.UserLength(), 0u);
    CParsedUrl copy(url);
    ASSERT_TRUE(url.Parse(u"ftp://h/x"));
    EXPECT_EQ(copy.SchemeKind(), SchemeHttp) << "a copy is independent";
}

TEST(ParsedUrl, SchemeTable) {
    const int ports[] = {21, 70, 80, 443, 0, 0, 0, 1080};
    for (int kind = 0; kind < 8; ++kind) {
        EXPECT_EQ(UrlDefaultPort(kind), ports[kind]) << kind;
        CParsedUrl url;
        ASSERT_TRUE(url.SelectScheme(kind));
        EXPECT_EQ(url.Port(), ports[kind]);
        EXPECT_EQ(url.SchemeKind(), kind);
    }
    EXPECT_EQ(UrlDefaultPort(-1), 0);
    EXPECT_EQ(UrlDefaultPort(8), 0);
    CParsedUrl url;
    EXPECT_FALSE(url.SelectScheme(8));
    EXPECT_FALSE(url.SelectScheme(-1));
    EXPECT_EQ(url.SchemeKind(), SchemeHttp) << "refused kinds change nothing";
}

TEST(ParsedUrl, SetSchemeText) {
    CParsedUrl url;
    ASSERT_TRUE(url.SetSchemeText(u"HtTpS"));
    EXPECT_EQ(url.SchemeKind(), SchemeHttps);
    EXPECT_EQ(url.Port(), 443);
    EXPECT_EQ(std::u16string(url.SchemeText()), u"HtTpS");

    ASSERT_TRUE(url.SetSchemeText(u"x-custom"));
    EXPECT_EQ(url.SchemeKind(), SchemeUnknown);
    EXPECT_EQ(url.Port(), 0);

    ASSERT_TRUE(url.SetSchemeText(u"http"));
    const std::u16string tooLong(33, u'z');
    EXPECT_FALSE(url.SetSchemeText(tooLong.c_str()));
    EXPECT_EQ(url.SchemeKind(), SchemeUnknown) << "the kind is already changed";
    EXPECT_EQ(url.SchemeLength(), 4u) << "the length stays with the stored text";
    std::uint32_t capacity = 64;
    char16_t out[64];
    EXPECT_TRUE(url.Compose(out, &capacity));
}

TEST(ParsedUrl, SettersKeepCapacities) {
    CParsedUrl url;
    const struct {
        const char* name;
        bool (CParsedUrl::*set)(const char16_t*);
        std::uint32_t (CParsedUrl::*length)() const noexcept;
        std::size_t capacity;
    } fields[] = {
        {"host", &CParsedUrl::SetHost, &CParsedUrl::HostLength, 256},
        {"user", &CParsedUrl::SetUserText, &CParsedUrl::UserLength, 128},
        {"path", &CParsedUrl::SetPath, &CParsedUrl::PathLength, 2048},
        {"query", &CParsedUrl::SetQuery, &CParsedUrl::QueryLength, 2048},
    };
    for (const auto& f : fields) {
        const std::u16string fits(f.capacity, u'a'), over(f.capacity + 1, u'b');
        EXPECT_TRUE((url.*f.set)(fits.c_str())) << f.name;
        EXPECT_FALSE((url.*f.set)(over.c_str())) << f.name;
        EXPECT_EQ((url.*f.length)(), f.capacity) << f.name << ": refused text changes nothing";
    }
}

TEST(ParsedUrl, PasswordNeedsAUser) {
    CParsedUrl url;
    EXPECT_FALSE(url.SetPasswordText(u"pw"));
    EXPECT_TRUE(url.SetPasswordText(u""));
    ASSERT_TRUE(url.SetUserText(u"me"));
    EXPECT_TRUE(url.SetPasswordText(std::u16string(128, u'p').c_str()));
    EXPECT_FALSE(url.SetPasswordText(std::u16string(129, u'p').c_str()));
    EXPECT_EQ(url.PasswordLength(), 128u);
}

TEST(ParsedUrl, NullTextsRaiseFail) {
    CParsedUrl url;
    const auto expectFail = [](auto call) {
        try {
            call();
            ADD_FAILURE() << "expected CHresultException";
        } catch (const CHresultException& e) {
            EXPECT_EQ(e.Code(), E_FAIL);
        }
    };
    expectFail([&] { url.Parse(nullptr); });
    expectFail([&] { url.SetSchemeText(nullptr); });
    expectFail([&] { url.SetPasswordText(nullptr); });
}

}  // namespace
