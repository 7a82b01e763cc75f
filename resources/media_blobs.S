/* The media items, linked in byte for byte.  Each item gets a start and an
   end symbol; media.cpp turns them into spans. */

#define MEDIA_ITEM(role, file)                   \
    .section .rodata.viewer_media_##role, "a";   \
    .balign 16;                                  \
    .global viewer_media_##role##_start;         \
    .global viewer_media_##role##_end;           \
viewer_media_##role##_start:                     \
    .incbin file;                                \
viewer_media_##role##_end:
#define PICTURE_ITEM(role, file, shown) MEDIA_ITEM(role, file)
#define ICON_ITEM MEDIA_ITEM

#include "media.def"

    .section .note.GNU-stack, "", @progbits
