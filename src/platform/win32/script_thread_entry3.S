/* Entry 3 of the script thread's table of virtual functions.
 *
 * The hook's own entry 3 takes stack arguments the plug-in does not know, so
 * this replacement must leave the call exactly as it arrived: "this" in ECX,
 * EDX as it was, the caller's return address and arguments on the stack.
 * It saves the two registers, lets the C++ side clear the thread-id record
 * (which returns the hook's entry 3), restores them and jumps - not calls -
 * into the hook's entry, which then removes its own arguments and returns
 * straight to the caller with its result in EAX (and EDX).
 */
    .text
    .globl _skyvettePassThroughEntry
    .def _skyvettePassThroughEntry; .scl 2; .type 32; .endef
_skyvettePassThroughEntry:
    pushl %ecx
    pushl %edx
    call _skyvetteBeginPassThroughEntry
    popl %edx
    popl %ecx
    jmp *%eax
