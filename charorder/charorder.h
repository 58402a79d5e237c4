// charorder: what its source and its tests share.
#ifndef CHARORDER_H
#define CHARORDER_H

// Orders two bytes of the argument by their unsigned values: -1, 0 or 1.
int compare_bytes(const void *a, const void *b);

#endif
