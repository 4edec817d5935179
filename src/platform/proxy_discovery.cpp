// SPDX-License-Identifier: MIT
#include "platform/proxy_discovery.h"

#include <proxy.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Shared between the caller and the resolver thread: the last one to let go frees it.
struct Lookup {
    // All fields are read and written under mutex.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::vector<std::string> proxies;
};

std::vector<std::string> AskLibproxy(const std::string& url)
{
    std::vector<std::string> found;
    pxProxyFactory* factory = px_proxy_factory_new();
    if (factory == nullptr)
        return found;
    char** proxies = px_proxy_factory_get_proxies(factory, url.c_str());
    for (char** p = proxies; p != nullptr && *p != nullptr; ++p) {
        if (std::string(*p) != "direct://")
            found.emplace_back(*p);
    }
    px_proxy_factory_free_proxies(proxies);
    px_proxy_factory_free(factory);
    return found;
}

}  // namespace

SystemProxyAnswer DiscoverSystemProxy(const wxString& url, unsigned timeoutMs)
{
    auto lookup = std::make_shared<Lookup>();
    // An empty URL asks about a generic https target.
    const std::string target = url.empty() ? std::string("https://") : std::string(url.utf8_str());
    // The thread holds its own shared_ptr, so Lookup stays alive after a timed-out caller has
    // returned.
    std::thread([lookup, target] {
        std::vector<std::string> proxies = AskLibproxy(target);
        std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->proxies = std::move(proxies);
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();

    SystemProxyAnswer answer;
    std::unique_lock<std::mutex> lock(lookup->mutex);
    // The predicate covers a result that came before the wait began, and spurious wake-ups.
    if (!lookup->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return lookup->finished; })) {
        // The proxies stay empty; a later result from the thread is dropped together with Lookup.
        answer.timedOut = true;
        return answer;
    }
    for (const std::string& proxy : lookup->proxies)
        answer.proxies.Add(wxString::FromUTF8(proxy.c_str()));
    return answer;
}
