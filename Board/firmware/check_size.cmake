# cmake -DAVR_SIZE=avr-size -DELF=orvisto-board.elf -P check_size.cmake
# Flash: an ATmega328P has 32 KiB, of which an Uno's bootloader keeps 512
# bytes. RAM: 2 KiB, shared by the static data and the stack.
set(flash_limit 32256)
set(ram_limit 1024)

execute_process(COMMAND ${AVR_SIZE} ${ELF} OUTPUT_VARIABLE out RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "avr-size could not read ${ELF}")
endif()
# Berkeley format: a header line, then text data bss dec hex filename.
string(REGEX MATCH "\n[ \t]*([0-9]+)[ \t]+([0-9]+)[ \t]+([0-9]+)" row "${out}")
math(EXPR flash "${CMAKE_MATCH_1} + ${CMAKE_MATCH_2}")
math(EXPR ram "${CMAKE_MATCH_2} + ${CMAKE_MATCH_3}")
message(STATUS "orvisto-board: flash ${flash} of ${flash_limit} bytes, RAM ${ram} of 2048 bytes (avr-size: text ${CMAKE_MATCH_1}, data ${CMAKE_MATCH_2}, bss ${CMAKE_MATCH_3})")
if(flash GREATER flash_limit)
  message(FATAL_ERROR "orvisto-board.elf does not fit beside an Uno's bootloader: ${flash} > ${flash_limit} bytes of flash")
endif()
if(ram GREATER ram_limit)
  message(FATAL_ERROR "orvisto-board.elf keeps ${ram} bytes of RAM for itself, more than ${ram_limit}")
endif()
