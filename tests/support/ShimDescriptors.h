/* What the shims that tests load into a program (LD_PRELOAD) share: what a
 * descriptor of the program names. */
#pragma once

#include <stdio.h>
#include <unistd.h>

/* The descriptor's target as /proc shows it ("/home/ann/Work.vbd",
 * "anon_inode:[eventfd]"); 0 when there is none. */
static int DescriptorTarget(int fd, char* target, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, size - 1);
  if (n <= 0) return 0;
  target[n] = '\0';
  return 1;
}
