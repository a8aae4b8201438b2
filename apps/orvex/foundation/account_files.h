// The saved account name and password: AES-256 files in the user info folder.
#pragma once

#include <cstdint>
#include <string>

// 0 or the cipher's error code; out takes the whole cipher text (whole 16-byte blocks).
int EncryptText(const char* text, std::string& out);
// 0 or the cipher's error code; out takes the text up to its first zero byte.
int DecryptText(const std::uint8_t* data, int count, std::string& out);
// 0 read and decrypted, 2 the file cannot be opened, else the decrypt error code (3 for a
// file that is not whole 16-byte blocks). A failure leaves out as it was.
int ReadEncryptedFile(const std::u16string& fileName, std::string& out);
// 0 written (mode 0600), 1 encryption failed, 2 the file cannot be written.
int WriteEncryptedFile(const std::string& text, const std::u16string& fileName);
