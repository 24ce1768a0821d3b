/* Preloaded into every emulated (i386) process of the private 32-bit Wine, and only there: the
   emulator's path translation makes only the i386 loader read <root>/etc/ld.so.preload.
   It puts back three kernel behaviours that qemu's user-mode emulator (7.2 and 10.0) gets wrong:

   - MAP_FIXED_NOREPLACE is taken as a mere hint, so a busy range yields some other address.
     Wine reserves its 32-bit address space by probing with that flag; with the hint semantics the
     probing takes some 130,000 mmap/munmap calls, a minute or more for every process start.
   - The signal frame's trap number is always -1. Wine's fault handlers decide by it what a fault
     was, so every access violation, stack guard page, breakpoint and division by zero crashed.
   - The thread-local entries of the descriptor table are one table for all threads, not one per
     thread. The C library's %gs and Wine's %fs use the same entries in every thread, so the last
     thread to set them wins; a thread that loads its segment registers again (Wine's signal
     handlers and the return from every signal do) takes on the other thread's TEB and TLS. Once a
     process had a second thread, its main thread soon spoke to wineserver as that thread, then
     hung or crashed. Every handler now points the entries at its own thread's bases, on entry
     and before the return.

   Built without the C library's headers or start files: the i386 libraries exist only in the
   private root, not on the build host. */

typedef unsigned int size_t;
typedef long long off64_t;
typedef void (*signal_handler)(int, void *, void *);

#define MAP_FIXED_NOREPLACE 0x100000
#define MAP_FAILED ((void *)-1)
#define EEXIST 17
#define RTLD_NEXT ((void *)-1l)
#define SA_SIGINFO 4

#define SIGILL 4
#define SIGTRAP 5
#define SIGBUS 7
#define SIGFPE 8
#define SIGSEGV 11
#define SI_KERNEL 0x80
#define TRAP_TRACE 2
#define FPE_INTDIV 1
#define FPE_INTOVF 2

/* i386 layouts: ucontext = flags, link, stack_t (12 bytes), then the general registers;
   siginfo = signo, errno, code; glibc's struct sigaction = handler, 128-byte mask, flags,
   restorer. */
#define UCONTEXT_GREGS 20
#define REG_GS 0
#define REG_FS 1
#define REG_TRAPNO 12
#define SIGINFO_CODE 2
#define SIGACTION_SIZE 140
#define SIGACTION_FLAGS 132

/* x86 exception vectors, as the kernel reports them */
enum { TRAP_DIVIDE = 0, TRAP_DEBUG = 1, TRAP_BREAKPOINT = 3, TRAP_OVERFLOW = 4, TRAP_OPCODE = 6,
       TRAP_PROTECTION = 13, TRAP_PAGE = 14, TRAP_FPU = 16, TRAP_ALIGNMENT = 17 };

extern int *__errno_location(void);
extern void *dlsym(void *, const char *);

static void *(*next_mmap64)(void *, size_t, int, int, int, off64_t);
static void *(*next_mmap)(void *, size_t, int, int, int, long);
static int (*next_munmap)(void *, size_t);
static int (*next_sigaction)(int, const void *, void *);
#define NSIG 65
static signal_handler wine_handler[NSIG];

static void *refuse_moved_mapping(void *wanted, void *got, size_t length, int flags)
{
    if (!(flags & MAP_FIXED_NOREPLACE) || got == MAP_FAILED || got == wanted) return got;
    if (!next_munmap) next_munmap = dlsym(RTLD_NEXT, "munmap");
    next_munmap(got, length);
    *__errno_location() = EEXIST;
    return MAP_FAILED;
}

void *mmap64(void *address, size_t length, int protection, int flags, int fd, off64_t offset)
{
    if (!next_mmap64) next_mmap64 = dlsym(RTLD_NEXT, "mmap64");
    void *got = next_mmap64(address, length, protection, flags, fd, offset);
    return refuse_moved_mapping(address, got, length, flags);
}

void *mmap(void *address, size_t length, int protection, int flags, int fd, long offset)
{
    if (!next_mmap) next_mmap = dlsym(RTLD_NEXT, "mmap");
    void *got = next_mmap(address, length, protection, flags, fd, offset);
    return refuse_moved_mapping(address, got, length, flags);
}

static int trap_of(int signal, int code)
{
    switch (signal)
    {
    case SIGSEGV: return code == SI_KERNEL ? TRAP_PROTECTION : TRAP_PAGE;
    case SIGBUS: return TRAP_ALIGNMENT;
    case SIGILL: return TRAP_OPCODE;
    case SIGTRAP: return code == TRAP_TRACE ? TRAP_DEBUG : TRAP_BREAKPOINT;
    case SIGFPE:
        return code == FPE_INTDIV ? TRAP_DIVIDE : code == FPE_INTOVF ? TRAP_OVERFLOW : TRAP_FPU;
    }
    return -1;
}

static int is_fault(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGTRAP
        || signal == SIGFPE;
}

/* The kernel's struct user_desc: the entry, its base, its limit, then its flags as bits. */
struct user_desc { unsigned entry_number, base_addr, limit, flags; };
enum { SYS_set_thread_area = 243, SYS_get_thread_area = 244 };

static int thread_area(int call, struct user_desc *desc)
{
    int result;
    __asm__ volatile("pushl %%ebx\n\tmovl %2, %%ebx\n\tint $0x80\n\tpopl %%ebx"
                     : "=a"(result) : "0"(call), "r"(desc) : "memory");
    return result;
}

/* Points the descriptor-table entry of a selector at base, keeping its other fields; local
   (LDT) selectors are one per thread already. */
static void own_entry(unsigned short selector, unsigned base)
{
    if (!selector || (selector & 4)) return;
    struct user_desc desc = { selector >> 3, 0, 0, 0 };
    if (thread_area(SYS_get_thread_area, &desc) != 0 || desc.base_addr == base) return;
    desc.base_addr = base;
    thread_area(SYS_set_thread_area, &desc);
}

/* The interrupted thread's own bases are still loaded when the handler starts: the TLS block
   names itself at %gs:0, the TEB at %fs:0x18. */
static void as_the_kernel_would(int signal, void *info, void *context)
{
    int *registers = (int *)((char *)context + UCONTEXT_GREGS);
    unsigned short gs = registers[REG_GS], fs = registers[REG_FS];
    unsigned tls = 0, teb = 0;
    if (gs) __asm__ volatile("movl %%gs:0, %0" : "=r"(tls));
    if (fs) __asm__ volatile("movl %%fs:0x18, %0" : "=r"(teb));
    own_entry(gs, tls);
    own_entry(fs, teb);
    if (is_fault(signal) && registers[REG_TRAPNO] == -1)
        registers[REG_TRAPNO] = trap_of(signal, ((int *)info)[SIGINFO_CODE]);
    wine_handler[signal](signal, info, context);
    /* Another thread may have set them meanwhile; the return loads them again. */
    own_entry(gs, tls);
    own_entry(fs, teb);
}

/* Wine's own handler stays the one callers see as installed. */
static void hide_wrapper(void *old, signal_handler previous)
{
    if (old && *(signal_handler *)old == as_the_kernel_would) *(signal_handler *)old = previous;
}

int sigaction(int signal, const void *action, void *old)
{
    if (!next_sigaction) next_sigaction = dlsym(RTLD_NEXT, "sigaction");
    int wrappable = signal > 0 && signal < NSIG;
    signal_handler previous = wrappable ? wine_handler[signal] : 0;
    const char *given = action;
    if (given && wrappable && (*(const int *)(given + SIGACTION_FLAGS) & SA_SIGINFO)
        && *(const signal_handler *)given)
    {
        unsigned char wrapped[SIGACTION_SIZE];
        for (int i = 0; i < SIGACTION_SIZE; i++) wrapped[i] = given[i];
        *(signal_handler *)wrapped = as_the_kernel_would;
        wine_handler[signal] = *(const signal_handler *)given;
        int result = next_sigaction(signal, wrapped, old);
        if (result == 0) hide_wrapper(old, previous);
        return result;
    }
    int result = next_sigaction(signal, action, old);
    if (result == 0) hide_wrapper(old, previous);
    return result;
}
