// The test sync server's own rules: what it keeps of uploads and what it
// answers, checked request by request without a network.
#include "tests/inetsync/server/Gzip.h"
#include "tests/inetsync/server/SyncServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

using syncserver::RecordedRequest;
using syncserver::SyncServer;

// The one data file in these tests. The braces go unescaped into form bodies, and the server has
// to match the value as it stands.
constexpr const char* kUid = "{F0000000-0000-0000-0000-000000000001}";
// The section that opens each successful answer: a header row, then a row with Result "true" and
// two empty message fields. A plain success is exactly this text; for a download the dataset
// follows directly, so tests either compare whole answers or cut this prefix off.
constexpr const char* kOkAnswer = "[ServiceResult]\r\nResult,ErrorMessage,UserMessage\r\ntrue,,\r\n";
// Body and Content-Type header must name the same boundary. In the body it appears as "--XyZ"
// before a part and "--XyZ--" at the end.
constexpr const char* kBoundary = "XyZ";

// EXPECT_TRUE does not stop the caller, so after a failed Gunzip the test goes on with whatever is
// in the string and its later searches report too.
std::string Inflate(const std::string& data) {
  std::string out;
  EXPECT_TRUE(syncserver::Gunzip(data, 1 << 20, &out));
  return out;
}

// GoogleTest builds a new fixture for each test, so records, stamps and the call log start afresh
// and no test depends on another's uploads.
class SyncServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.AddAccount("ann", "pw");
    server_.AddAccount("bob", "pw2");
    // Only "ann" gets the file; "bob" has an account but no access yet. The comma in the
    // description makes the file list quote that field.
    server_.AddDataFile("ann", kUid, "Work", "Ann's, work");
  }

  // Hands the request straight to Serve and returns the answer's body. Pass `out` when the headers
  // matter as well.
  std::string Post(const std::string& body, const std::string& type = "application/x-www-form-urlencoded",
                   httplib::Response* out = nullptr) {
    RecordedRequest request;
    request.method = "POST";
    request.path = SyncServer::kScriptPath;
    request.headers.emplace_back("Content-Type", type);
    request.body = body;
    httplib::Response response;
    // Both branches are lvalues of the same type, so this binds to the chosen object without a
    // copy and Serve fills the caller's response when there is one.
    server_.Serve(request, out != nullptr ? *out : response);
    return (out != nullptr ? *out : response).body;
  }
  std::string Changes(long long newerThan, const std::string& session, bool gzip = false) {
    // The value is itself a list of name=value lines, so its "=" and line break are
    // percent-encoded to survive form parsing. For S2 with gzip it decodes to "SessionID=S2", a
    // line break, then "format=gzip". The session also goes out as a field of its own.
    std::string params = "SessionID%3d" + session + (gzip ? "%0d%0aformat%3dgzip" : "");
    return Post("method=getmodifications&login=ann&password=pw&additionalParams=" + params + "&fileUID=" + kUid +
                "&newerThan=" + std::to_string(newerThan) + "&sessionID=" + session);
  }
  // Builds the multipart form by hand. The password follows from the login, and any login other
  // than "ann" gets bob's.
  std::string Upload(const std::string& dataset, const std::string& session, bool gzip = false,
                     const std::string& login = "ann") {
    std::string b = std::string("--") + kBoundary;
    auto part = [&](const std::string& name, const std::string& value) {
      return b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    // Multipart values are not percent-encoded, so additionalParams carries a real "=" and line
    // break here, unlike in Changes. The dataset goes last as a file part; std::string keeps its
    // length, so compressed bytes may contain zeros.
    std::string body = part("method", "applymodifications") + part("login", login) +
                       part("password", login == "ann" ? "pw" : "pw2") +
                       part("additionalParams", "SessionID=" + session + (gzip ? "\r\nformat=gzip" : "")) +
                       part("sessionID", session) + part("fileUID", kUid) + part("lastSyncTimestamp", "0") + b +
                       "\r\nContent-Disposition: form-data; name=\"data\"; filename=\"modifications.csv\"\r\n"
                       "Content-Type: text/plain\r\n\r\n" +
                       (gzip ? syncserver::Gzip(dataset) : dataset) + "\r\n" + b + "--\r\n\r\n";
    return Post(body, std::string("multipart/form-data; boundary=") + kBoundary);
  }

  SyncServer server_;
};

TEST_F(SyncServerTest, StampsGrowPerUploadAndAnswersLeaveOutTheAskingSession) {
  EXPECT_EQ(server_.CurrentStamp(kUid), 0);
  // With nothing uploaded the answer still has a System section, so a client learns the current
  // stamp, here 0.
  EXPECT_EQ(Changes(0, "S1"), std::string(kOkAnswer) + "[System]\r\nCurTimeStamp\r\n0\r\n");

  const std::string first = "[SysVersions]\r\nFileVersion,ProgramVersion,Edition\r\n3,1.0.0.0,PPC\r\n"
                            "[TodoItems]\r\nTodoItemID,UID,Caption\r\n1,{A},\"One, first\"\r\n";
  ASSERT_EQ(Upload(first, "S1"), std::string(kOkAnswer) + "");
  long long one = server_.CurrentStamp(kUid);
  EXPECT_GT(one, 0);
  // This upload has a column the first one lacks. In the merged answer below, the {A} row
  // therefore ends with an empty Extra field, and its caption stays quoted because of the comma.
  ASSERT_EQ(Upload("[TodoItems]\r\nTodoItemID,UID,Caption,Extra\r\n7,{B},Two,x\r\n", "S2"), kOkAnswer);
  long long two = server_.CurrentStamp(kUid);
  EXPECT_EQ(two, one + 1);

  // Everything for a third session, with the columns of both uploads.
  EXPECT_EQ(Changes(0, "S3"), std::string(kOkAnswer) +
                                  "[SysVersions]\r\nFileVersion,ProgramVersion,Edition\r\n3,1.0.0.0,PPC\r\n"
                                  "[System]\r\nCurTimeStamp\r\n" + std::to_string(two) +
                                  "\r\n[TodoItems]\r\nTodoItemID,UID,Caption,Extra\r\n1,{A},\"One, first\",\r\n7,{B},Two,x\r\n");
  // The first session gets only the second's record; past the last stamp, nothing.
  std::string forS1 = Changes(0, "S1");
  // Asking from stamp 0 does not bring back a session's own upload: {A} came from S1 and is left
  // out.
  EXPECT_EQ(forS1.find("{A}"), std::string::npos);
  EXPECT_NE(forS1.find("7,{B},Two,x"), std::string::npos);
  // The comparison is strict: a record stamped exactly `two` is not newer than `two`. SysVersions
  // is not repeated either.
  EXPECT_EQ(Changes(two, "S3"), std::string(kOkAnswer) + "[System]\r\nCurTimeStamp\r\n" + std::to_string(two) + "\r\n");
  // The log keeps method, login and session in order of arrival, so its front is the first Changes
  // call of this test.
  EXPECT_EQ(server_.Calls().front(), "getmodifications ann S1");
}

TEST_F(SyncServerTest, DeletionsReplaceRecordsAndTheirLinks) {
  // {P} is the parent, in the second column of PlaceRelations, and {T} links to both places, so
  // the deletions below must look at either column of a link.
  Upload("[Places]\r\nUID,Caption\r\n{P},Home\r\n"
         "[PlaceRelations]\r\nPlaceUID,ParentPlaceUID\r\n{Q},{P}\r\n"
         "[TodoItems]\r\nUID,Caption\r\n{T},Task\r\n"
         "[TodoItemPlaces]\r\nTodoItemUID,PlaceUID\r\n{T},{P}\r\n{T},{Q}\r\n"
         "[TodoItems.Dependency]\r\nTaskUID,DependencyUID\r\n{T},{U}\r\n",
         "S1");
  // The task comes again with one link: the old links go.
  Upload("[TodoItems]\r\nUID,Caption\r\n{t},Task renamed\r\n[TodoItemPlaces]\r\nTodoItemUID,PlaceUID\r\n{T},{Q}\r\n", "S1");
  // S9 uploads nothing itself, so it sees whatever the server still holds from S1.
  std::string all = Changes(0, "S9");
  EXPECT_NE(all.find("[TodoItemPlaces]\r\nTodoItemUID,PlaceUID\r\n{T},{Q}\r\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("{T},{P}"), std::string::npos);
  // The second upload wrote the UID as {t}. Had case mattered, the old row "{T},Task" would still
  // be here beside the renamed one.
  EXPECT_EQ(all.find("Task\r\n"), std::string::npos);
  // The repeated task came without dependencies, so its old dependency went as well.
  EXPECT_EQ(all.find("[TodoItems.Dependency]"), std::string::npos);

  // Deleting the place and the task leaves their tombstones only.
  Upload("[Places.Deleted]\r\nPlaceUID\r\n{P}\r\n[TodoItems.Deleted]\r\nTodoItemUID\r\n{T}\r\n", "S1");
  all = Changes(0, "S9");
  // The closing bracket matters in the search: "[Places]" does not match "[Places.Deleted]", which
  // is expected to be present.
  EXPECT_EQ(all.find("[Places]"), std::string::npos) << all;
  EXPECT_EQ(all.find("[PlaceRelations]"), std::string::npos);
  EXPECT_EQ(all.find("[TodoItems]"), std::string::npos);
  // Place {Q} was not deleted; its link goes because the task {T} on the other side was.
  EXPECT_EQ(all.find("[TodoItemPlaces]"), std::string::npos);
  EXPECT_NE(all.find("[Places.Deleted]\r\nPlaceUID\r\n{P}\r\n"), std::string::npos);
  EXPECT_NE(all.find("[TodoItems.Deleted]\r\nTodoItemUID\r\n{T}\r\n"), std::string::npos);

  // A record sent again after its deletion drops the tombstone.
  Upload("[Places]\r\nUID,Caption\r\n{P},Home again\r\n", "S1");
  all = Changes(0, "S9");
  EXPECT_NE(all.find("{P},Home again"), std::string::npos);
  EXPECT_EQ(all.find("[Places.Deleted]"), std::string::npos);
}

TEST_F(SyncServerTest, EveryRequestMustCarryAValidAccountAndFile) {
  EXPECT_NE(Post("method=login&login=ann&password=bad&additionalParams=").find("false,The login or the password is wrong."),
            std::string::npos);
  httplib::Response response;
  EXPECT_EQ(Post("method=login&login=ann&password=pw&additionalParams=", "application/x-www-form-urlencoded", &response),
            kOkAnswer);
  // rfind from position 0 is a prefix test: the cookie's name is fixed, its value is not.
  EXPECT_EQ(response.get_header_value("Set-Cookie").rfind("VBQSession=", 0), 0u);
  // Bob may not see Ann's file until it is shared with him.
  std::string list = Post("method=getuserfilelist&login=bob&password=pw2&additionalParams=");
  // Having no files is a success with a header row and no data rows, not an error.
  EXPECT_EQ(list, std::string(kOkAnswer) + "[DataFiles]\r\nDataFileID,Name,Description,Timestamp,Uid,IsOwner\r\n");
  EXPECT_NE(Upload("[TodoItems]\r\nUID,ParentUID\r\n{X},\r\n", "S1", false, "bob").find("false,"), std::string::npos);
  server_.Share(kUid, "bob");
  list = Post("method=getuserfilelist&login=bob&password=pw2&additionalParams=");
  // The trailing 0 is IsOwner: sharing lets bob see the file without making him its owner.
  EXPECT_NE(list.find(std::string("1,Work,\"Ann's, work\",0,") + kUid + ",0\r\n"), std::string::npos) << list;
  EXPECT_NE(Post("method=nosuch&login=ann&password=pw&additionalParams=").find("Unknown method"), std::string::npos);
  // The part has neither headers nor a closing boundary; the server must still answer with a
  // readable refusal.
  EXPECT_NE(Post("--" + std::string(kBoundary) + "\r\nbroken", std::string("multipart/form-data; boundary=") + kBoundary)
                .find("false,"),
            std::string::npos);
}

TEST_F(SyncServerTest, CompressedUploadsAndAnswers) {
  ASSERT_EQ(Upload("[TodoItems]\r\nUID,Caption\r\n{Z},Zipped\r\n", "S1", true), kOkAnswer);
  std::string answer = Changes(0, "S2", true);
  ASSERT_EQ(answer.rfind(kOkAnswer, 0), 0u);
  // The result section stays plain text even in a compressed answer. Only what follows it is gzip
  // data, so the prefix is cut off before inflating.
  std::string dataset = Inflate(answer.substr(std::string(kOkAnswer).size()));
  EXPECT_NE(dataset.find("[System]\r\nCurTimeStamp\r\n"), std::string::npos);
  EXPECT_NE(dataset.find("{Z},Zipped"), std::string::npos);
  // Compression is chosen per request: the same session may send plain data after a compressed
  // upload.
  EXPECT_NE(Upload("[TodoItems]\r\nUID\r\n{Y}\r\n", "S1", false).find("true"), std::string::npos);
  // Data that does not inflate is refused.
  std::string b = std::string("--") + kBoundary;
  // Written out by hand because Upload compresses the data whenever it declares format=gzip, and
  // this case needs the declaration with plain bytes.
  std::string body = b + "\r\nContent-Disposition: form-data; name=\"method\"\r\n\r\napplymodifications\r\n" + b +
                     "\r\nContent-Disposition: form-data; name=\"login\"\r\n\r\nann\r\n" + b +
                     "\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\npw\r\n" + b +
                     "\r\nContent-Disposition: form-data; name=\"additionalParams\"\r\n\r\nSessionID=S\r\nformat=gzip\r\n" +
                     b + "\r\nContent-Disposition: form-data; name=\"fileUID\"\r\n\r\n" + kUid + "\r\n" + b +
                     "\r\nContent-Disposition: form-data; name=\"data\"; filename=\"x\"\r\n\r\nnot gzip\r\n" + b + "--\r\n";
  EXPECT_NE(Post(body, std::string("multipart/form-data; boundary=") + kBoundary).find("false,The compressed data"),
            std::string::npos);
}

TEST_F(SyncServerTest, TheStatusTextAndOtherPaths) {
  RecordedRequest request;
  request.method = "GET";
  request.path = SyncServer::kStatusPath;
  httplib::Response response;
  server_.Serve(request, response);
  EXPECT_EQ(response.body, "");
  server_.SetStatusText("Closed today");
  // The response object is reused, so this also checks that Serve replaces the body and does not
  // append to it.
  server_.Serve(request, response);
  EXPECT_EQ(response.body, "Closed today");
  request.path = "/elsewhere";
  httplib::Response missing;
  server_.Serve(request, missing);
  EXPECT_EQ(missing.status, 404);
}

}  // namespace
