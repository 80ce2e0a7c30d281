/* hello-gba: the scene of this directory on the console. The background
 * (scene.map over tiles.png, two screenblocks wide) is scrolled to
 * SCROLL_X, SCROLL_Y, the picture banner.png stands in front of it as a
 * second background, unscrolled, and the sprites of sprites.velk stand at
 * SPRITE_XY, in front of both; the Makefile gives the three values. Then
 * the frame is held.
 *
 * Every array comes compressed in one of the BIOS formats and is unpacked by
 * the BIOS itself: the backgrounds' tiles with LZ77 to work memory (SWI 0x11)
 * and copied from there, their maps with LZ77 straight to video memory (SWI
 * 0x12), their palette with Huffman (SWI 0x13), the sprites' tiles with
 * run-length straight to video memory (SWI 0x15), their palette with
 * run-length to work memory (SWI 0x14) and their attributes with Huffman. */

#include "bg.h"
#include "obj.h"

typedef unsigned short u16;
typedef unsigned int u32;

#define REG_DISPCNT (*(volatile u16 *)0x04000000)
#define REG_BG0CNT (*(volatile u16 *)0x04000008)
#define REG_BG1CNT (*(volatile u16 *)0x0400000A)
#define REG_BG1HOFS (*(volatile u16 *)0x04000014)
#define REG_BG1VOFS (*(volatile u16 *)0x04000016)

#define BG_PALETTE ((volatile u16 *)0x05000000)
#define OBJ_PALETTE ((volatile u16 *)0x05000200)
#define VRAM 0x06000000u
#define OBJ_TILES ((volatile u32 *)0x06010000)
#define OAM ((volatile u16 *)0x07000000)
/* The external work memory, where arrays are unpacked before they are
 * copied or read. */
#define SCRATCH ((u32 *)0x02000000)

/* Mode 0, 1D sprite mapping, backgrounds 0 and 1 and sprites on. At equal
 * priorities sprites are in front of every background and background 0 in
 * front of background 1. */
#define DISPCNT_MODE0 0x0000u
#define DISPCNT_OBJ_1D 0x0040u
#define DISPCNT_BG0 0x0100u
#define DISPCNT_BG1 0x0200u
#define DISPCNT_OBJ 0x1000u

/* Both backgrounds' tiles in character block 0; the scene's map in
 * screenblocks 29 and 30, the picture's in screenblock 31, the last of
 * background memory, which the sprites' tiles follow directly. */
#define BG_CHAR_BLOCK 0u
#define SCENE_SCREEN_BLOCK 29u
#define PICTURE_SCREEN_BLOCK 31u
#define BG_SIZE_256x256 (0u << 14)
#define BG_SIZE_512x256 (1u << 14)

#define OBJ_HIDDEN 0x0200u
#define OAM_ENTRIES 128

static const struct {
    int x;
    int y;
} spritePositions[] = {SPRITE_XY};

/* Each BIOS call takes the source in r0 and the destination in r1 and may
 * change r0 to r3. This is Thumb code, where the call's number is the
 * instruction's 8-bit operand. */
#define BIOS_UNPACK(number, source, destination)                                                                   \
    do {                                                                                                             \
        register const void *r0 __asm__("r0") = (source);                                                          \
        register void *r1 __asm__("r1") = (void *)(destination);                                                   \
        __asm__ volatile("swi " #number : "+r"(r0), "+r"(r1) : : "r2", "r3", "memory");                            \
    } while (0)

/* The unpacked size, from the upper 24 bits of the stream's header. */
static u32 unpackedSize(const unsigned int *stream)
{
    return stream[0] >> 8;
}

/* Video, palette and object memory take only 16- and 32-bit writes. */
static void copyWords(volatile u32 *destination, const u32 *source, u32 bytes)
{
    for (u32 i = 0; i < bytes / 4; ++i)
        destination[i] = source[i];
}

static void copyHalfwords(volatile u16 *destination, const u16 *source, u32 bytes)
{
    for (u32 i = 0; i < bytes / 2; ++i)
        destination[i] = source[i];
}

int main(void)
{
    /* The BIOS copies the last block of an LZ77 stream whole, even past the
     * size its header declares, so a stream whose last block reaches past
     * its end overwrites what follows. Here what follows is always in use,
     * and such a stream would show: the sprites' tiles are unpacked first,
     * then the picture's map right before them, then the scene's map right
     * before that; in work memory the sprites' attributes come first and
     * the backgrounds' tiles are unpacked right before them. */
    BIOS_UNPACK(0x15, obj_tiles, OBJ_TILES);
    BIOS_UNPACK(0x12, bg_map1, VRAM + PICTURE_SCREEN_BLOCK * 0x800u);
    BIOS_UNPACK(0x12, bg_map0, VRAM + SCENE_SCREEN_BLOCK * 0x800u);

    const u32 tilesSize = unpackedSize(bg_tiles);
    u32 *const records = SCRATCH + (tilesSize + 3) / 4;
    BIOS_UNPACK(0x13, obj_oam, records);
    BIOS_UNPACK(0x11, bg_tiles, SCRATCH);
    copyWords((volatile u32 *)(VRAM + BG_CHAR_BLOCK * 0x4000u), SCRATCH, tilesSize);
    BIOS_UNPACK(0x13, bg_pal, BG_PALETTE);

    u32 *const palette = records + (unpackedSize(obj_oam) + 3) / 4;
    BIOS_UNPACK(0x14, obj_pal, palette);
    copyHalfwords(OBJ_PALETTE, (const u16 *)palette, unpackedSize(obj_pal));

    /* The attribute records (four halfwords each) get their positions; the
     * other entries are hidden, as object memory starts all zero, which shows
     * every entry as an 8 x 8 sprite at the top-left corner. */
    const u16 *attributes = (const u16 *)records;
    const int count = (int)(unpackedSize(obj_oam) / 8);
    for (int i = 0; i < OAM_ENTRIES; ++i) {
        volatile u16 *entry = OAM + 4 * i;
        if (i < count && i < (int)(sizeof spritePositions / sizeof spritePositions[0])) {
            entry[0] = (u16)((attributes[4 * i] & 0xFF00u) | ((u32)spritePositions[i].y & 0xFFu));
            entry[1] = (u16)((attributes[4 * i + 1] & 0xFE00u) | ((u32)spritePositions[i].x & 0x1FFu));
            entry[2] = attributes[4 * i + 2];
        } else {
            entry[0] = OBJ_HIDDEN;
            entry[1] = 0;
            entry[2] = 0;
        }
    }

    REG_BG0CNT = (u16)(BG_CHAR_BLOCK << 2 | PICTURE_SCREEN_BLOCK << 8 | BG_SIZE_256x256);
    REG_BG1CNT = (u16)(BG_CHAR_BLOCK << 2 | SCENE_SCREEN_BLOCK << 8 | BG_SIZE_512x256);
    REG_BG1HOFS = SCROLL_X;
    REG_BG1VOFS = SCROLL_Y;
    REG_DISPCNT = DISPCNT_MODE0 | DISPCNT_OBJ_1D | DISPCNT_BG0 | DISPCNT_BG1 | DISPCNT_OBJ;

    for (;;) {
    }
}
