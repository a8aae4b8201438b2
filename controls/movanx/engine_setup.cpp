// Start-up and shut-down of the FFmpeg engine: the log and SDL's audio output.
#include <SDL.h>

#include "log/tavo_log.h"
#include "tavo_ffmpeg.h"

#include <movanx/movanx.h>

int TavoFFmpeg::Initialize(TavoLog* log) {
  log_ = log;
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return FFMPEG_ERROR_NONE;
  SDL_Quit();
  if (SDL_Init(SDL_INIT_AUDIO) != 0) {
    TavoLog::Print(log_, "SDL_Init() fail, error: %s", SDL_GetError());
    return FFMPEG_ERROR_AUDIO_OUTPUT;
  }
  return FFMPEG_ERROR_NONE;
}

void TavoFFmpeg::Deinitialize() { SDL_Quit(); }
