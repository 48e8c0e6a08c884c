# The distribution's hardening flags (dpkg-buildflags with hardening=+all)
# for a product target: buffer checks in the C library's string and I/O
# functions, stack canaries, relocations read-only and bound at start, and a
# position independent executable. Left out under the sanitizers, which
# bring checks of their own and do not mix with fortified functions, and
# from unoptimised builds, where _FORTIFY_SOURCE has nothing to work with
# (and says so in a warning, an error here). The firmware is built by
# avr-gcc apart from this.
option(ORVISTO_HARDEN "Build the programs with the distribution's hardening flags" ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)

function(orvisto_harden target)
  if(NOT ORVISTO_HARDEN OR ORVISTO_SANITIZE)
    return()
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE
    -fstack-protector-strong
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
endfunction()
