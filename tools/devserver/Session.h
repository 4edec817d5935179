// SPDX-License-Identifier: MIT
// One client's conversation: the command/reply exchanges from greeting to QUIT, with the
// session state (greeted, challenged, authenticated) changed in one place.
#pragma once

#include "ClientChannel.h"
#include "CommandParser.h"
#include "KerberosAcceptor.h"
#include "ReplyScript.h"
#include "ServerContent.h"
#include "ServerOptions.h"
#include "UserTable.h"

#include <string>

namespace devserver {

// What every session reads; owned by main and shared, read-only, by all client threads.
struct ServerContext {
    const ServerOptions& options;
    const ServerContent& content;
    const UserTable& users;
    const KerberosAcceptor& kerberos;
    const ReplyScript* script;  // scripted mode when set
    const StopFlag& stop;
};

class Session {
public:
    Session(ClientChannel& channel, const ServerContext& context, int clientId);
    void Run();

private:
    enum class State { Connected, Greeted, Challenging, Authenticated };
    enum class Format { None, Json, Zjson };

    [[nodiscard]] bool Exchange(const std::string& line);
    std::string Dispatch(const std::string& line);
    std::string RunScriptAnswer(const std::string& line);

    std::string OnHello(const ParsedCommand& command);
    std::string OnSet(const ParsedCommand& command);
    std::string OnFeat(const ParsedCommand& command);
    std::string OnAuth(const ParsedCommand& command);
    std::string OnGet(const ParsedCommand& command);
    std::string OnQuit();

    std::string AuthWithOutputData();
    std::string AuthWithPassword(const std::string& login, const std::string& password);
    std::string AuthWithTicket(const std::string& service, const std::string& ticket);
    std::string AnswerChallenge(const std::string& login, const std::string& response);
    std::string NextChallengeOrWelcome();
    std::string SendDocument();
    std::string SendPackage(const std::string& name);

    [[nodiscard]] bool ReadOutputData(std::string& data);
    [[nodiscard]] bool SendDataBlock(const std::string& bytes);
    void SetState(State state);
    static const char* StateName(State state);

    ClientChannel& channel_;
    const ServerContext& context_;
    const int clientId_;
    State state_ = State::Connected;
    Format format_ = Format::None;
    std::string serverName_;
    std::string login_;           // the user being authenticated or authenticated
    size_t challengeIndex_ = 0;   // next challenge of login_ to answer
    size_t scriptIndex_ = 0;
    size_t dataBytes_ = 0;        // input-data bytes of the current reply, for the log
    bool quit_ = false;
    bool dropAfterReply_ = false;
};

}  // namespace devserver
