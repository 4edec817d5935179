// SPDX-License-Identifier: MIT
// Every top-level navigation of this browser goes to the native messaging host, which asks the
// agent. "handled": the agent opened the page elsewhere or refused it, so the tab goes back to
// where it was, or closes when it has nowhere to go back to. "stay": nothing happens.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const NATIVE_HOST = "corvane.native_host";
// Pages of the browser itself and of extensions are nobody else's business.
const ROUTED_SCHEMES = new Set(["http:", "https:", "file:", "ftp:"]);
// How long a tab that goes back waits for the refused navigation to commit (seconds on a busy
// machine).
const SETTLE_MS = 15000;
// Firefox may report one navigation twice before it settles (the load is restarted inside the
// browser, e.g. in another content process); within this time and before the tab settles, the
// same URL in the same tab is the same navigation.
const SAME_NAVIGATION_MS = 10000;

let port = null;
// Per tab: how many top-level pages it committed, and the last one's URL.
const committedPages = new Map();
// Tabs that go back once the refused navigation under way has settled: tab -> its URL.
const backWhenSettled = new Map();
// Per tab: the navigation asked about that has not settled yet, { url, at }.
const asked = new Map();

function nativePort() {
  if (port === null) {
    port = api.runtime.connectNative(NATIVE_HOST);
    port.onMessage.addListener(onAnswer);
    port.onDisconnect.addListener(() => {
      port = null;
    });
  }
  return port;
}

function routed(url) {
  try {
    return ROUTED_SCHEMES.has(new URL(url).protocol);
  } catch {
    return false;
  }
}

// A tab with nowhere to go back to closes, except the browser's last one, which stays blank so
// that the engine's browser does not end with it.
async function closeTab(tabId) {
  const tabs = await api.tabs.query({});
  if (tabs.length > 1) await api.tabs.remove(tabId);
  else await api.tabs.update(tabId, { url: "about:blank" });
}

function goBack(tabId) {
  backWhenSettled.delete(tabId);
  api.tabs.goBack(tabId).catch(() => closeTab(tabId).catch(() => {}));
}

// A tab with no count showed its page before the extension ran (the page the browser starts
// with): that page is one to go back to. A tab seen blank has a count of none.
function pagesOf(tabId) {
  return committedPages.get(tabId) ?? { commits: 1, last: null };
}

function leave(tabId, url) {
  const seen = pagesOf(tabId);
  if (seen.last === url) {
    if (seen.commits > 1) goBack(tabId);
    else closeTab(tabId).catch(() => {});
  } else if (seen.commits > 0) {
    backWhenSettled.set(tabId, url);
    // Nothing committed in that time: the tab was left on its page.
    setTimeout(() => {
      if (backWhenSettled.get(tabId) === url) backWhenSettled.delete(tabId);
    }, SETTLE_MS);
  } else {
    closeTab(tabId).catch(() => {});
  }
}

function onAnswer(answer) {
  if (answer?.decision === "handled" && typeof answer.tab === "number") leave(answer.tab, answer.url);
}

// Only the tab's own page: a frame inside it loads as the page says.
function askedAlready(details) {
  const last = asked.get(details.tabId);
  return last !== undefined && last.url === details.url && details.timeStamp - last.at < SAME_NAVIGATION_MS;
}

api.webNavigation.onBeforeNavigate.addListener((details) => {
  if (details.frameId !== 0 || details.tabId < 0 || !routed(details.url) || askedAlready(details)) return;
  asked.set(details.tabId, { url: details.url, at: details.timeStamp });
  try {
    nativePort().postMessage({ url: details.url, tab: details.tabId });
  } catch {
    port = null;
  }
});

// A page committed in the tab: a refused one is gone back from. The blank page a new tab starts
// with is nothing to go back to.
function committed(details) {
  if (details.frameId !== 0) return;
  // Another page, such as the one gone back to: the next navigation to the URL asked about is a
  // new one. The page asked about itself may still be reported again for a moment.
  if (asked.get(details.tabId)?.url !== details.url) asked.delete(details.tabId);
  const seen = committedPages.get(details.tabId) ?? { commits: 0, last: null };
  if (!routed(details.url)) {
    committedPages.set(details.tabId, seen);
    return;
  }
  committedPages.set(details.tabId, { commits: seen.commits + 1, last: details.url });
  if (backWhenSettled.has(details.tabId)) goBack(details.tabId);
}

// A navigation that failed is not gone back from: the tab is still on its page (the load was
// stopped, or the browser started it again, as Firefox does, and commits the page after all),
// or on an error page, which the extension cannot tell apart without reading the tab's URL.
api.webNavigation.onCommitted.addListener(committed);
api.tabs.onRemoved.addListener((tabId) => {
  committedPages.delete(tabId);
  backWhenSettled.delete(tabId);
  asked.delete(tabId);
});

// The host starts with the browser, so the first link clicked is answered as fast as the
// others, and the open port keeps the background alive while the browser runs.
try {
  nativePort();
} catch {
  port = null;
}
