// The reference server answers the manager's requests as the client expects them.
#include "server/tests/ServerTestFixture.h"

namespace talvo::testing {
namespace {

// The stamp of a "1\n<stamp>\n" reply; empty for any other reply.
std::string StampOf(const std::string& reply) {
    // A valid reply needs "1\n", at least one stamp character and a final "\n". For example,
    // "1\nabc\n" (6 bytes) gives substr(2, 3) = "abc". A reply with a second line yields a stamp
    // holding '\n' and is rejected.
    if (reply.size() < 4 || reply.rfind("1\n", 0) != 0 || reply.back() != '\n') return std::string();
    std::string stamp = reply.substr(2, reply.size() - 3);
    return stamp.find('\n') == std::string::npos ? stamp : std::string();
}

// "YYYY-MM-DD hh:mm:ss"
bool IsDateTime(const std::string& text) {
    // Each 'd' must be a digit, and every other character must equal the template's character at
    // that position.
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
    return true;
}

TEST_F(ServerTest, ConnectAnswersOneForAKnownCodeAndZeroOtherwise) {
    EXPECT_EQ(Api("code=" + kCode), "1\n");
    // kOtherCodeEncoded is percent-encoded, so "1" here shows that the server decodes the query
    // before comparing codes.
    EXPECT_EQ(Api("code=" + kOtherCodeEncoded), "1\n");
    EXPECT_EQ(Api("code=room-205"), "0\n");
    EXPECT_EQ(Api("code="), "0\n");
    EXPECT_EQ(Api("get_files"), "0\n");
}

TEST_F(ServerTest, UploadListCheckDownloadAndDeleteWorkTogether) {
    std::string firstStamp = StampOf(Upload(kCode, "plan & site.xml", "<root/>\n"));
    ASSERT_FALSE(firstStamp.empty());

    // "%20%26" encodes " &", so the stored name matches only if the server decodes the parameter.
    // check_file must echo the same stamp the upload returned.
    EXPECT_EQ(Api("code=" + kCode + "&check_file=plan%20%26%20site.xml"), "1\n" + firstStamp + "\n");
    const std::string head = "1\nplan & site.xml|";
    std::string list = Api("code=" + kCode + "&get_files");
    // A list line is name|19-character date-time|size: 8 is the byte count of "<root/>\n", and 3
    // counts "|8\n".
    ASSERT_EQ(list.size(), head.size() + 19 + 3) << list;
    EXPECT_EQ(list.substr(0, head.size()), head);
    EXPECT_TRUE(IsDateTime(list.substr(head.size(), 19))) << list;
    EXPECT_EQ(list.substr(head.size() + 19), "|8\n");

    RawHttpReply download = Get("/" + kCode + "/plan%20%26%20site.xml");
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, "<root/>\n");

    std::string secondStamp = StampOf(Upload(kCode, "plan & site.xml", "<root>\n</root>\n"));
    ASSERT_FALSE(secondStamp.empty());
    // The names and sizes differ in time, but the stamp has to change with the content.
    EXPECT_NE(secondStamp, firstStamp) << "a changed file must change its stamp";

    EXPECT_EQ(Api("code=" + kCode + "&delete_file=plan%20%26%20site.xml"), "1\n");
    EXPECT_EQ(Api("code=" + kCode + "&check_file=plan%20%26%20site.xml"), "0\n");
    // A second delete of the same name answers 0, and an empty list is "1\n" alone.
    EXPECT_EQ(Api("code=" + kCode + "&delete_file=plan%20%26%20site.xml"), "0\n");
    EXPECT_EQ(Get("/" + kCode + "/plan%20%26%20site.xml").status, 404);
    EXPECT_EQ(Api("code=" + kCode + "&get_files"), "1\n");
}

TEST_F(ServerTest, EachCodeSeesOnlyItsOwnFolder) {
    // The upload sends the file name as raw bytes, while the queries and paths below send the same
    // bytes percent-encoded.
    ASSERT_FALSE(StampOf(Upload(kOtherCodeEncoded, "\xEA\xB0\x95\xEC\x9D\x98\xEC\x8B\xA4.xml", "other")).empty());
    // The file is stored under the decoded form of the second code.
    EXPECT_EQ(TempFolder::read(StoragePath(kOtherCode + "/\xEA\xB0\x95\xEC\x9D\x98\xEC\x8B\xA4.xml")), "other");
    EXPECT_EQ(Api("code=" + kCode + "&get_files"), "1\n");
    EXPECT_EQ(Api("code=" + kCode + "&check_file=%EA%B0%95%EC%9D%98%EC%8B%A4.xml"), "0\n");
    EXPECT_EQ(Get("/" + kCode + "/%EA%B0%95%EC%9D%98%EC%8B%A4.xml").status, 404);
    EXPECT_EQ(Get("/" + kOtherCodeEncoded + "/%EA%B0%95%EC%9D%98%EC%8B%A4.xml").body, "other");
}

TEST_F(ServerTest, RepliesEndEveryLineWithABareLineFeed) {
    Upload(kCode, "a.xml", "a");
    Upload(kCode, "b.xml", "bb");
    for (const std::string& reply :
         {Api("code=" + kCode), Api("code=nobody"), Api("code=" + kCode + "&get_files"),
          Api("code=" + kCode + "&check_file=a.xml"), Upload(kCode, "c.xml", "c")}) {
        EXPECT_EQ(reply.find('\r'), std::string::npos) << reply;
        ASSERT_FALSE(reply.empty());
        EXPECT_EQ(reply.back(), '\n') << reply;
    }
}

TEST_F(ServerTest, UploadsLeaveNoHalfWrittenFilesBehind) {
    // Five uploads to one name, growing from 1000 to 5000 bytes. Afterwards the folder must hold
    // only p.xml with the last content, so no temporary file from a write may remain beside it.
    for (int i = 0; i < 5; ++i) ASSERT_FALSE(StampOf(Upload(kCode, "p.xml", std::string(1000 * (i + 1), 'x'))).empty());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(StoragePath(kCode)))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"p.xml"});
    EXPECT_EQ(TempFolder::read(StoragePath(kCode + "/p.xml")), std::string(5000, 'x'));
}

TEST_F(ServerTest, AnUnconfiguredServerRefusesEverything) {
    // config.ini is removed after the server started, so every later request must answer 0.
    std::filesystem::remove(m_server->Root() + "/config.ini");
    EXPECT_EQ(Api("code=" + kCode), "0\n");
    EXPECT_EQ(Upload(kCode, "a.xml", "a"), "0\n");
}

}  // namespace
}  // namespace talvo::testing
