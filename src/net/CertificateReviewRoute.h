// SPDX-License-Identifier: MIT
// How a connection's certificate reaches the user: from the task's worker thread as a
// blocking request to the GUI thread, or in place when the connection already runs there.
#pragma once

class CKwSSL;
class IConnectionTask;

// True when the certificate of `channel`'s session is trusted.
bool AskCertificateReview(IConnectionTask* task, CKwSSL* channel);
