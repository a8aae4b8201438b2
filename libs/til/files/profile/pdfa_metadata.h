// The PDF/A identification every PDF/A writer of the suite shares: the XMP packet naming the part
// and conformance, and the texts of the sRGB output intent.
#pragma once

#include <string>

namespace til {

inline constexpr const char* pdfa_output_intent_subtype = "GTS_PDFA1";
inline constexpr const char* pdfa_output_condition = "sRGB IEC61966-2.1";

std::string pdfa_metadata_packet(int part, char conformance);

}  // namespace til
