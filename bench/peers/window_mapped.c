/* Prints the CLOCK_MONOTONIC time in nanoseconds at which the first top-level
 * window is mapped on the display, then its id; gives up after 20 s. Start it
 * before the program so no map is missed. */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <xcb/xcb.h>

int main(void) {
  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) return 2;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
  puts("ready");
  fflush(stdout);
  struct pollfd pfd = {xcb_get_file_descriptor(c), POLLIN, 0};
  for (;;) {
    if (poll(&pfd, 1, 20000) <= 0) return 1;
    xcb_generic_event_t* e;
    while ((e = xcb_poll_for_event(c)) != NULL) {
      if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const xcb_map_notify_event_t* m = (const xcb_map_notify_event_t*)e;
        printf("%lld %u\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec, m->window);
        return 0;
      }
      free(e);
    }
    if (xcb_connection_has_error(c)) return 2;
  }
}
