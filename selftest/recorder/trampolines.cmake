# Writes the call recorder's trampolines: one x86-64 stub for every `vexot_`
# entry point the Vexo library defines, under the library's own symbol.
#   cmake -DNM=<nm> -DLIBRARY=<libvexo.so.3> -DOUTPUT=<file.S> -P trampolines.cmake
# A stub is signature-agnostic: it keeps every register an argument can come in
# (rdi rsi rdx rcx r8 r9, rax for a variadic call's vector count, xmm0-xmm7),
# calls vexotest_record_call with the stack 16-byte aligned, restores them and
# jumps to the library's function with the caller's stack as it found it.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D --defined-only ${LIBRARY} failed: ${err}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(out "# Generated from ${LIBRARY} by trampolines.cmake.\n")
string(APPEND out "\t.text\n")
set(data "")
set(slots "")
set(count 0)
foreach(line IN LISTS lines)
  # "<address> T <symbol>": functions only.
  if(NOT line MATCHES "^[0-9a-fA-F]+ [TWi] ([^ ]+)$")
    continue()
  endif()
  set(symbol "${CMAKE_MATCH_1}")
  # A C++ function of the global namespace, _Z<length><name><parameters>, or a C one.
  if(symbol MATCHES "^_Z([0-9]+)(vexot_.*)$")
    string(SUBSTRING "${CMAKE_MATCH_2}" 0 ${CMAKE_MATCH_1} name)
  elseif(symbol MATCHES "^vexot_[A-Za-z0-9_]*$")
    set(name "${symbol}")
  else()
    continue()
  endif()
  set(i ${count})
  math(EXPR count "${count} + 1")
  string(APPEND out
    "\t.globl ${symbol}\n"
    "\t.type ${symbol}, @function\n"
    "${symbol}:\n"
    "\t.cfi_startproc\n"
    "\tendbr64\n"
    "\tpushq %rbp\n"
    "\t.cfi_def_cfa_offset 16\n"
    "\t.cfi_offset %rbp, -16\n"
    "\tmovq %rsp, %rbp\n"
    "\t.cfi_def_cfa_register %rbp\n"
    "\tsubq $192, %rsp\n"
    "\tmovq %rdi, 0(%rsp)\n"
    "\tmovq %rsi, 8(%rsp)\n"
    "\tmovq %rdx, 16(%rsp)\n"
    "\tmovq %rcx, 24(%rsp)\n"
    "\tmovq %r8, 32(%rsp)\n"
    "\tmovq %r9, 40(%rsp)\n"
    "\tmovq %rax, 48(%rsp)\n"
    "\tmovdqu %xmm0, 64(%rsp)\n"
    "\tmovdqu %xmm1, 80(%rsp)\n"
    "\tmovdqu %xmm2, 96(%rsp)\n"
    "\tmovdqu %xmm3, 112(%rsp)\n"
    "\tmovdqu %xmm4, 128(%rsp)\n"
    "\tmovdqu %xmm5, 144(%rsp)\n"
    "\tmovdqu %xmm6, 160(%rsp)\n"
    "\tmovdqu %xmm7, 176(%rsp)\n"
    "\tleaq .Lname${i}(%rip), %rdi\n"
    "\tleaq .Lsymbol${i}(%rip), %rsi\n"
    "\tleaq .Lslot${i}(%rip), %rdx\n"
    "\tcall vexotest_record_call@PLT\n"
    "\tmovq %rax, %r11\n"
    "\tmovq 0(%rsp), %rdi\n"
    "\tmovq 8(%rsp), %rsi\n"
    "\tmovq 16(%rsp), %rdx\n"
    "\tmovq 24(%rsp), %rcx\n"
    "\tmovq 32(%rsp), %r8\n"
    "\tmovq 40(%rsp), %r9\n"
    "\tmovq 48(%rsp), %rax\n"
    "\tmovdqu 64(%rsp), %xmm0\n"
    "\tmovdqu 80(%rsp), %xmm1\n"
    "\tmovdqu 96(%rsp), %xmm2\n"
    "\tmovdqu 112(%rsp), %xmm3\n"
    "\tmovdqu 128(%rsp), %xmm4\n"
    "\tmovdqu 144(%rsp), %xmm5\n"
    "\tmovdqu 160(%rsp), %xmm6\n"
    "\tmovdqu 176(%rsp), %xmm7\n"
    "\tleave\n"
    "\t.cfi_def_cfa %rsp, 8\n"
    "\tjmp *%r11\n"
    "\t.cfi_endproc\n"
    "\t.size ${symbol}, .-${symbol}\n")
  string(APPEND data
    ".Lname${i}:\n\t.asciz \"${name}\"\n"
    ".Lsymbol${i}:\n\t.asciz \"${symbol}\"\n")
  string(APPEND slots "\t.balign 8\n.Lslot${i}:\n\t.quad 0\n")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} defines no vexot_ entry point")
endif()
string(APPEND out "\t.section .rodata\n${data}")
string(APPEND out "\t.data\n${slots}")
string(APPEND out "\t.section .note.GNU-stack,\"\",@progbits\n")
file(WRITE "${OUTPUT}.new" "${out}")
# Rewritten only when the library's entry points changed.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
