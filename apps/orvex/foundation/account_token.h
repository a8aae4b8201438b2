// The account's access token in [UserInfo] Token, protected for the user: AES-256-GCM under a
// random key of the user's own (a 0600 file in the info folder), stored as base64 text.
#pragma once

#include <string>

// Non-zero when stored. An empty token clears the key's value.
int SaveAccountToken(const std::u16string& token);
// The token; empty (logged out) when there is none or it does not authenticate under this
// user's key.
std::u16string LoadAccountToken();
