/* uint32_t shdCallMemberWithThree(void* function, void* object,
 *                                 uint32_t a, uint32_t b, uint32_t c,
 *                                 int32_t* stackDelta)            (cdecl)
 *
 * Calls `function` as a thiscall member with three stack arguments, the way
 * a Microsoft-compiled caller does, and stores how far the stack pointer is
 * off after the call from where a callee that removed its 12 bytes of
 * arguments would leave it: 0 when the whole chain (replacement and the
 * hook's own entry) kept the convention. The stack is restored either way.
 */
    .text
    .globl _shdCallMemberWithThree
    .def _shdCallMemberWithThree; .scl 2; .type 32; .endef
_shdCallMemberWithThree:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movl %esp, %esi          /* where the stack must be after the call */
    pushl 24(%ebp)           /* c */
    pushl 20(%ebp)           /* b */
    pushl 16(%ebp)           /* a */
    movl 12(%ebp), %ecx      /* this */
    call *8(%ebp)
    movl %esp, %edx
    subl %esi, %edx
    movl 28(%ebp), %ecx
    movl %edx, (%ecx)
    leal -12(%ebp), %esp
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    ret
