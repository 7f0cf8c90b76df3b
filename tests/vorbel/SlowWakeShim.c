/* Loaded into a program under test (LD_PRELOAD): each 8-byte read of an
 * eventfd, the way the screen host takes a wake-up, is held 30 ms before and
 * after, as a busy machine may pre-empt the thread there. The program itself
 * carries no switch for it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "tests/support/ShimDescriptors.h"

static int IsEventFd(int fd) {
  char target[64];
  return DescriptorTarget(fd, target, sizeof target) && strcmp(target, "anon_inode:[eventfd]") == 0;
}

static void Hold(void) {
  const struct timespec pause = {0, 30 * 1000 * 1000};
  nanosleep(&pause, NULL);
}

ssize_t read(int fd, void* buffer, size_t count) {
  static ssize_t (*real)(int, void*, size_t);
  if (real == NULL) real = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  if (count != 8 || !IsEventFd(fd)) return real(fd, buffer, count);
  Hold();
  const ssize_t got = real(fd, buffer, count);
  Hold();
  return got;
}
