// Two small FFmpeg helpers of the engine: time bases as doubles and error codes as text.
#pragma once

double RationalToDouble(int numerator, int denominator);

// FFmpeg's text for an error code, written into a buffer of ffmpeg_error_text_size bytes.
inline constexpr int ffmpeg_error_text_size = 1024;
char* FFmpegErrorText(char* buffer, int code);
