// SPDX-License-Identifier: MIT
#include "TopLevelPages.h"

#include <wx/webview.h>

#include <webkit2/webkit2.h>

namespace {

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer pages)
{
    return static_cast<TopLevelPages*>(pages)->Decide(decision, type) ? TRUE : FALSE;
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* url, GError* error, gpointer pages)
{
    return static_cast<TopLevelPages*>(pages)->Failed(url, error) ? TRUE : FALSE;
}

}  // namespace

// The toolkit's own handlers are connected when the view is made; these run after them, and
// only for what those leave undecided (answers, failures).
TopLevelPages::TopLevelPages(wxWebView& view, Arriving arriving)
    : view_(view.GetNativeBackend()), arriving_(std::move(arriving))
{
    g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
}

TopLevelPages::~TopLevelPages()
{
    g_signal_handlers_disconnect_by_data(view_, this);
}

// True: decided here, the page is not shown.
bool TopLevelPages::Decide(void* decision, int type)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return false;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response))
        return false;
    const char* url = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (url == nullptr || arriving_(url))
        return false;
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return true;
}

// A page that never answered (no such host, no such file) is the agent's to decide all the
// same; the view then shows no error page of its own. Loads that were stopped, or refused
// above, are nobody's.
bool TopLevelPages::Failed(const char* url, const void* error)
{
    const auto* failure = static_cast<const GError*>(error);
    if (url == nullptr || failure == nullptr || failure->domain == WEBKIT_POLICY_ERROR ||
        g_error_matches(failure, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        return false;
    return !arriving_(url);
}
