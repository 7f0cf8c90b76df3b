// SyncServer: the internet sync server as the program's tests and developers
// need it, speaking the protocol the program speaks: form posts to one script
// whose field "method" is login, getuserfilelist, getmodifications,
// applymodifications or releasesyncsession, answered with sectioned CSV text
// that starts with [ServiceResult]; and a plain status text beside it.
//
// What it keeps: accounts, and per account the data files it owns or may
// use. A data file holds the newest row of every record any client uploaded
// (by UID, or by its owner and partner for link rows), each marked with the
// server stamp of its upload and the session that sent it. Stamps grow by
// one per upload and never go back; an empty file's stamp is 0.
//
// getmodifications answers [System] CurTimeStamp and every row newer than
// the client's newerThan, except rows sent under the asking session, so a
// client never gets its own upload back in the same run. A deletion replaces
// the record's row (and the link rows it owned); a record sent again drops
// its tombstone and the link rows it had, which the upload then sends anew.
// With "format=gzip" in additionalParams, the data part of an upload is a
// gzip stream and the answer to getmodifications carries its dataset as one
// right after the ServiceResult row.
//
// Every request authenticates with its own login and password fields; a
// successful login sets a session cookie (echoed back by clients, never
// required). Answers go out as UTF-8 without a byte-order mark, lines ending
// in CR LF.
//
// Thread rules: Serve may run on several threads at once; everything is
// behind one lock.
#pragma once

#include "tests/inetsync/server/TestHttpServer.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace syncserver {

class SyncServer {
 public:
  static constexpr const char* kScriptPath = "/vbq/VBQInetSyncPost.aspx";
  static constexpr const char* kStatusPath = "/products/quendrix/info/syncstatus.txt";
  // Inflated uploads larger than this are refused.
  static constexpr size_t kMaxInflated = 64 * 1024 * 1024;

  SyncServer();
  ~SyncServer();
  SyncServer(const SyncServer&) = delete;
  SyncServer& operator=(const SyncServer&) = delete;

  void AddAccount(const std::string& login, const std::string& password);
  // A data file owned by `owner`; answers its DataFileID.
  int AddDataFile(const std::string& owner, const std::string& uid, const std::string& name,
                  const std::string& description = "");
  // Lets another account use the file too (it is listed there with IsOwner 0).
  void Share(const std::string& uid, const std::string& login);
  // The status text served at kStatusPath (empty by default: the service is up).
  void SetStatusText(const std::string& text);
  // The UserMessage of every successful login (empty by default).
  void SetLoginMessage(const std::string& text);

  // Answers one request; plugs into TestHttpServer::SetHandler.
  void Serve(const RecordedRequest& request, httplib::Response& response);
  TestHttpServer::Handler Handler();

  // The file's stamp now: 0 until the first upload.
  long long CurrentStamp(const std::string& uid) const;
  // The dataset getmodifications would answer (no ServiceResult), for a
  // session that sent nothing.
  std::string Changes(const std::string& uid, long long newerThan) const;
  // "method login session" of each request to the script, in order.
  std::vector<std::string> Calls() const;

  struct Row {
    std::map<std::string, std::string> fields;  // lower-case column name -> the field as sent
    long long stamp = 0;
    std::string session;
    std::string key;    // lower-case
    std::string owner;  // lower-case owner UID of a link row
  };
  struct Section {
    std::string name;                  // as first sent
    std::vector<std::string> columns;  // every column any upload gave, in first-seen order
    std::vector<Row> rows;
  };
  struct DataFile {
    int id = 0;
    std::string uid;
    std::string name;
    std::string description;
    std::string owner;
    std::set<std::string> users;
    long long stamp = 0;
    std::string sysVersions;  // the [SysVersions] block of the latest upload
    std::map<std::string, Section> sections;  // by lower-case name
    std::vector<std::string> sectionOrder;    // lower-case names, first seen first
  };

 private:
  using Form = std::map<std::string, std::string>;

  std::string Dispatch(const Form& form, httplib::Response& response);
  std::string FileList(const std::string& login);
  std::string Modifications(const Form& form, httplib::Response& response);
  std::string Apply(const Form& form);
  DataFile* FindFile(const std::string& uid, const std::string& login);
  std::string BuildChanges(const DataFile& file, long long newerThan, const std::string& session) const;
  bool Merge(DataFile& file, const std::string& dataset, const std::string& session, std::string* error);

  mutable std::mutex m_mutex;
  std::map<std::string, std::string> m_accounts;  // login -> password
  std::map<std::string, DataFile> m_files;        // by lower-case UID
  int m_nextFileId = 1;
  std::string m_statusText;
  std::string m_loginMessage;
  std::vector<std::string> m_calls;
  unsigned m_cookieCounter = 0;
};

}  // namespace syncserver
