// inetsync_server: the test sync server as a program a developer starts by
// hand, to point the main program at it.
//
//   inetsync_server [--port N] [--https FOLDER] [--user LOGIN:PASSWORD]...
//                   [--file LOGIN:UID:NAME[:DESCRIPTION]]... [--share UID:LOGIN]...
//                   [--status TEXT] [--message TEXT]
//
// It listens on 127.0.0.1 only. With --https it makes a test certificate
// authority and a certificate for localhost in FOLDER and prints what the
// program needs to trust it and to reach the port. Without --user it has the
// account demo:demo with one file. It keeps everything in memory and runs
// until it is interrupted.
#include "tests/inetsync/server/SyncServer.h"
#include "tests/inetsync/server/TestAuthority.h"
#include "tests/inetsync/server/TestHttpServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Split(const std::string& text, size_t parts) {
  std::vector<std::string> out;
  size_t start = 0;
  while (out.size() + 1 < parts) {
    size_t colon = text.find(':', start);
    if (colon == std::string::npos) break;
    out.push_back(text.substr(start, colon - start));
    start = colon + 1;
  }
  out.push_back(text.substr(start));
  return out;
}

int Usage() {
  std::cerr << "usage: inetsync_server [--port N] [--https FOLDER] [--user LOGIN:PASSWORD]...\n"
               "                       [--file LOGIN:UID:NAME[:DESCRIPTION]]... [--share UID:LOGIN]...\n"
               "                       [--status TEXT] [--message TEXT]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  std::optional<std::string> httpsFolder;
  std::vector<std::string> users, files, shares;
  std::string status, message;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    std::string value = argv[++i];
    if (arg == "--port") {
      port = std::atoi(value.c_str());
    } else if (arg == "--https") {
      httpsFolder = value;
    } else if (arg == "--user") {
      users.push_back(value);
    } else if (arg == "--file") {
      files.push_back(value);
    } else if (arg == "--share") {
      shares.push_back(value);
    } else if (arg == "--status") {
      status = value;
    } else if (arg == "--message") {
      message = value;
    } else {
      return Usage();
    }
  }
  if (users.empty()) {
    users.push_back("demo:demo");
    if (files.empty()) files.push_back("demo:{6F1B7A52-3C1D-4E0B-9D2A-5B8E1C4F7A90}:Demo:A file to try the sync with");
  }

  // The signals are taken by sigwait below, so the server's threads must not get them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    syncserver::SyncServer sync;
    for (const std::string& user : users) {
      auto parts = Split(user, 2);
      if (parts.size() != 2) return Usage();
      sync.AddAccount(parts[0], parts[1]);
    }
    for (const std::string& file : files) {
      auto parts = Split(file, 4);
      if (parts.size() < 3) return Usage();
      sync.AddDataFile(parts[0], parts[1], parts[2], parts.size() > 3 ? parts[3] : "");
    }
    for (const std::string& share : shares) {
      auto parts = Split(share, 2);
      if (parts.size() != 2) return Usage();
      sync.Share(parts[0], parts[1]);
    }
    sync.SetStatusText(status);
    sync.SetLoginMessage(message);

    std::optional<syncserver::TestAuthority> authority;
    std::optional<syncserver::CertificateFiles> certificate;
    if (httpsFolder) {
      authority.emplace(*httpsFolder);
      certificate = authority->Issue(syncserver::TestAuthority::Kind::Good, "server");
    }
    syncserver::TestHttpServer http(certificate, "127.0.0.1", port);
    http.SetHandler(sync.Handler());

    if (certificate) {
      std::cout << "Serving https://localhost" << syncserver::SyncServer::kScriptPath << " on 127.0.0.1:" << http.Port()
                << "\nFor the program (which always uses port 443 for HTTPS):\n"
                << "  export VORBEL_CA_FILE=" << authority->CaFile() << "\n"
                << "  export VORBEL_NET_CONNECT_TO=localhost:443:127.0.0.1:" << http.Port() << "\n"
                << "and set the sync server to localhost with UseInsecureInetSync 0.\n";
    } else {
      std::cout << "Serving http://127.0.0.1:" << http.Port() << syncserver::SyncServer::kScriptPath
                << "\nSet the sync server to 127.0.0.1, port " << http.Port() << ", UseInsecureInetSync 1.\n";
    }
    std::cout << "Press Ctrl+C to stop." << std::endl;
    int received = 0;
    sigwait(&signals, &received);
  } catch (const std::exception& e) {
    std::cerr << "inetsync_server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
