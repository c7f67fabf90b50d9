# The hardening Debian builds its packages with (as dpkg-buildflags gives it): a stack protector
# and stack-clash probes, glibc's checked string and memory functions where the optimiser can
# check sizes, and a relocation table made read-only and bound at start. The sanitizer builds go
# without it: the sanitizers check more, and they wrap the same functions themselves.
if(NOT QUINTRAL_SANITIZE)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
