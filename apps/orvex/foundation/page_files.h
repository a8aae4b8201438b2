// A page's picture files: the stored sources its colour modes convert from, and rewriting the
// displayed file together with them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/file_problems.h"
#include "foundation/page_record.h"

// The base image and the import copy of the page, those that exist. A colour mode converts one of
// them into the displayed file, so every other edit of the displayed file is made to them too:
// a later colour mode, in any order, then keeps it.
std::vector<std::filesystem::path> ColourSourcesOf(const ImageUnitCells& page);
// The colour sources of the listed page showing displayed: the page at index when it still shows
// it, else the first page that does; none when no page shows it.
std::vector<std::filesystem::path> ColourSourcesOfListedPage(const std::u16string& displayed, int index = -1);

// The new content of target, written into temporary (a fresh name beside it); kNone when written.
using ReplacingWriter =
    std::function<FileProblem(const std::filesystem::path& target, const std::filesystem::path& temporary)>;

// Writes bytes as the whole content of file (a temporary of ReplaceFilesTogether, say).
FileProblem WriteBytesInto(const std::filesystem::path& file, const void* bytes, std::size_t size);

// Writes the targets' new contents under temporary names and renames them into place together once
// every one is written, none otherwise: then each target stays as it was. kNone when all were
// replaced, else the first problem met.
FileProblem ReplaceFilesTogether(const std::vector<std::filesystem::path>& targets, const ReplacingWriter& write);
