#pragma once
// One reference server per test, with two access codes, reached by raw HTTP requests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/tests/TempFolder.h"
#include "server/testing/LoopbackHttp.h"
#include "server/testing/PhpServer.h"

namespace talvo::testing {

class ServerTest : public ::testing::Test {
protected:
    static constexpr long kMaxUpload = 64 * 1024;
    // The second code holds "&", a space and Hangul; in a query it travels percent-encoded.
    const std::string kCode = "room-204";
    const std::string kOtherCode = "a&b c\xED\x95\x9C";
    const std::string kOtherCodeEncoded = "a%26b%20c%ED%95%9C";

    void SetUp() override {
        m_server = std::make_unique<CPhpServer>(CPhpServer::Options{{kCode, kOtherCode}, kMaxUpload});
        ASSERT_TRUE(m_server->Start()) << m_server->Log();
    }

    // The reply body of a POST to index.php with the query and body.
    std::string Api(const std::string& query, const std::string& body = ClosingBody()) {
        return SendRawHttp(m_server->Port(), MultipartPost("/index.php?" + query, m_server->Port(), body)).body;
    }
    std::string Upload(const std::string& codeQuery, const std::string& fileName, const std::string& content) {
        return Api("code=" + codeQuery, UploadBody(fileName, content));
    }
    RawHttpReply Get(const std::string& path) {
        return SendRawHttp(m_server->Port(), "GET " + path + " HTTP/1.1\r\nHost: " + m_server->Host() +
                                                 "\r\nConnection: close\r\n\r\n");
    }
    std::string StoragePath(const std::string& relative) const { return m_server->StorageDir() + "/" + relative; }
    static void WriteFile(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::unique_ptr<CPhpServer> m_server;
};

}  // namespace talvo::testing
