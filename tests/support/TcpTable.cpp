// SPDX-License-Identifier: MIT
#include "support/TcpTable.h"

#include <netinet/in.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// "0100007F:1F90" as /proc/net/tcp writes it: the address in network byte order, the port in
// host order, both in hexadecimal.
void ParseEndpoint(const std::string& text, unsigned& address, unsigned& port)
{
    // Without a colon the outputs are left unchanged; the entry fields passed in already default
    // to 0.
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return;
    // ntohl turns the network-order value into host order, so it compares directly with
    // INADDR_LOOPBACK, which is a host-order constant.
    address = ntohl(static_cast<uint32_t>(std::stoul(text.substr(0, colon), nullptr, 16)));
    port = static_cast<unsigned>(std::stoul(text.substr(colon + 1), nullptr, 16));
}

// The inodes of the sockets process `pid` holds.
std::set<std::string> SocketInodes(pid_t pid)
{
    std::set<std::string> inodes;
    std::error_code ec;
    // With the error_code overloads, a missing or unreadable fd directory (the process has ended,
    // or belongs to another user) gives an empty set instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        // A socket fd links to text such as "socket:[12345]"; substr(8, size - 9) skips the
        // 8-character prefix and the closing bracket and leaves "12345", the form of the table's
        // inode column.
        if (target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    return inodes;
}

}  // namespace

std::vector<TcpTableEntry> ReadTcpTable()
{
    std::vector<TcpTableEntry> entries;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // The first line is the column header.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        // Only the first ten columns are read, the inode being the tenth; a line short of any of
        // them fails the stream and is skipped.
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (!fields)
            continue;
        TcpTableEntry entry;
        ParseEndpoint(local, entry.localAddress, entry.localPort);
        ParseEndpoint(remote, entry.remoteAddress, entry.remotePort);
        // The state column is hexadecimal, so LISTEN appears as "0A" and parses to 10.
        entry.state = std::stoi(state, nullptr, 16);
        // The queues column is "tx:rx"; only the part after the colon, the receive queue, is kept.
        const size_t colon = queues.find(':');
        if (colon != std::string::npos)
            entry.receiveQueue = std::stoul(queues.substr(colon + 1), nullptr, 16);
        entry.inode = inode;
        entries.push_back(entry);
    }
    return entries;
}

unsigned ListeningLoopbackPort(pid_t pid)
{
    // The inodes are gathered before the table is read, so a socket the process opens between the
    // two reads is not matched.
    const std::set<std::string> inodes = SocketInodes(pid);
    // The first match wins; only IPv4 sockets are seen, since /proc/net/tcp6 is not read.
    for (const TcpTableEntry& entry : ReadTcpTable()) {
        if (entry.state == kTcpListen && entry.localAddress == INADDR_LOOPBACK && inodes.count(entry.inode) != 0)
            return entry.localPort;
    }
    return 0;
}

bool ConnectPendingTo(unsigned port)
{
    // A socket of any process counts, not only one of the calling process.
    for (const TcpTableEntry& entry : ReadTcpTable()) {
        if (entry.state == kTcpSynSent && entry.remoteAddress == INADDR_LOOPBACK && entry.remotePort == port)
            return true;
    }
    return false;
}

bool UnreadBytesAt(unsigned port)
{
    // This matches the server's end of the connection, whose local port is the listener's port.
    for (const TcpTableEntry& entry : ReadTcpTable()) {
        if (entry.state == kTcpEstablished && entry.localAddress == INADDR_LOOPBACK && entry.localPort == port &&
            entry.receiveQueue > 0)
            return true;
    }
    return false;
}
