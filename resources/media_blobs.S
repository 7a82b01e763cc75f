/* The media items, linked in byte for byte.  Each item gets a start and an
   end symbol; resources/media.cpp turns them into spans. */

#define MEDIA_ITEM(symbol, file)          \
    .section .rodata.symbol, "a";         \
    .balign 16;                           \
    .global symbol##_start;               \
    .global symbol##_end;                 \
symbol##_start:                           \
    .incbin file;                         \
symbol##_end:

MEDIA_ITEM(viewer_media_start_screen, "start-screen.jpg")
MEDIA_ITEM(viewer_media_intro_sound, "intro.wav")
MEDIA_ITEM(viewer_media_lesson_page, "lesson-page.jpg")
MEDIA_ITEM(viewer_media_about_backdrop, "about-backdrop.jpg")
MEDIA_ITEM(viewer_media_about_banner, "about-banner.gif")
MEDIA_ITEM(viewer_media_about_badge, "about-badge.gif")
MEDIA_ITEM(viewer_media_app_icon, "app-icon.ico")

    .section .note.GNU-stack, "", @progbits
