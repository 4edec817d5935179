// SPDX-License-Identifier: MIT
// The connection dialog as the application knows it: while one exists, the application holds
// a pointer to it.
#pragma once

class IConnectDialog {
public:
    IConnectDialog();
    virtual ~IConnectDialog();
    IConnectDialog(const IConnectDialog&) = delete;
    IConnectDialog& operator=(const IConnectDialog&) = delete;
};
