// A small program of the Windows build that stands in for the reader while the platform does not
// yet run on Win32: SDL2 linked in statically, a program of the window subsystem carrying the
// reader's resources. Its runs under Wine prove the Windows tests and the packaging.
//   window_probe --headless   one line on standard output, status 0
//   window_probe --window     a 640x480 window named "Quintral probe" that prints each key and
//                             left click it receives, a line each ("key Space", "click 100 120");
//                             Esc ends it with status 0, closing the window with 2, a minute
//                             without Esc with 1
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

int run_window() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window_probe: %s\n", SDL_GetError());
    return 3;
  }
  SDL_Window* window = SDL_CreateWindow("Quintral probe", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 640, 480, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (renderer == nullptr) {
    std::fprintf(stderr, "window_probe: %s\n", SDL_GetError());
    return 3;
  }
  int status = 1;
  const Uint64 end = SDL_GetTicks64() + 60000;
  while (status == 1 && SDL_GetTicks64() < end) {
    SDL_SetRenderDrawColor(renderer, 0x20, 0x10, 0x40, 0xFF);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 100) == 0) continue;
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
      std::printf("key %s\n", SDL_GetKeyName(event.key.keysym.sym));
      if (event.key.keysym.sym == SDLK_ESCAPE) status = 0;
    } else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
      std::printf("click %d %d\n", event.button.x, event.button.y);
    } else if (event.type == SDL_QUIT) {
      std::printf("close\n");
      status = 2;
    }
    std::fflush(stdout);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  SDL_SetMainReady();
  if (argc == 2 && std::strcmp(argv[1], "--headless") == 0) {
    SDL_version linked;
    SDL_GetVersion(&linked);
    std::printf("window_probe: SDL %d.%d.%d\n", linked.major, linked.minor, linked.patch);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--window") == 0) return run_window();
  std::fprintf(stderr, "usage: window_probe --headless | --window\n");
  return 2;
}
