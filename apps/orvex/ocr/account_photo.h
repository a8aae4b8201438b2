// The account photo the user-information reply names: fetched over https and kept only when it
// is a picture of bounded size, so a bad reply never replaces the photo already shown.
#pragma once

#include <filesystem>
#include <string>

inline constexpr long long kAccountPhotoMaxBytes = 5LL * 1024 * 1024;

// Downloads url through a temporary name beside target and renames it over target only when
// the reply had status 200, held at most kAccountPhotoMaxBytes and decodes as a picture. False,
// with target as it was, for anything else (plain http included).
bool FetchAccountPhoto(const std::string& url, const std::filesystem::path& target);
