# The hardening Debian builds its packages with (as dpkg-buildflags gives it): a stack protector
# and stack-clash probes, glibc's checked string and memory functions where the optimiser can
# check sizes, and a relocation table made read-only and bound at start. The sanitizer builds go
# without it: the sanitizers check more, and they wrap the same functions themselves.
if(NOT QUINTRAL_SANITIZE)
  add_compile_options(-fstack-protector-strong
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  if(WIN32)
    # Windows programs have no ELF relocation table to protect, and probe every page of a large
    # stack frame already (mingw-w64's ___chkstk_ms: GCC's stack-clash probes are not for this
    # target, and crash it). The stack protector and the checked functions come from libssp,
    # which the option at the link brings in, statically as everything is (cmake/mingw-w64.cmake),
    # so that no libssp-0.dll is shipped; address-space randomisation (64-bit) and data that
    # cannot be run are asked for in the program's header.
    add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
  else()
    add_compile_options(-fstack-clash-protection)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
  endif()
endif()
