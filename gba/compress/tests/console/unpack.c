/* A ROM that unpacks one stream with a BIOS call and says so. The test appends
 * a request at 0x08010000 (the call's number, the source, the destination) and
 * the stream after it; when the call returns, the word at 0x03007000 becomes
 * Done. The calls are made in ARM state, where the BIOS takes the number from
 * bits 16-23 of the instruction. */
typedef unsigned int u32;

struct Request {
    u32 call;
    u32 source;
    u32 destination;
};

#define Done 0xC0FFEEu

int main(void)
{
    volatile struct Request *request = (volatile struct Request *)0x08010000;
    const u32 call = request->call;
    register u32 r0 asm("r0") = request->source;
    register u32 r1 asm("r1") = request->destination;
    switch (call) {
    case 0x11:
        asm volatile("swi 0x110000" : "+r"(r0), "+r"(r1) : : "r2", "r3", "memory");
        break;
    case 0x12:
        asm volatile("swi 0x120000" : "+r"(r0), "+r"(r1) : : "r2", "r3", "memory");
        break;
    case 0x13:
        asm volatile("swi 0x130000" : "+r"(r0), "+r"(r1) : : "r2", "r3", "memory");
        break;
    case 0x14:
        asm volatile("swi 0x140000" : "+r"(r0), "+r"(r1) : : "r2", "r3", "memory");
        break;
    case 0x15:
        asm volatile("swi 0x150000" : "+r"(r0), "+r"(r1) : : "r2", "r3", "memory");
        break;
    }
    *(volatile u32 *)0x03007000 = Done;
    for (;;) {
    }
}
