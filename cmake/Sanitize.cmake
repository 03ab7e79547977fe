# VELMORA_SANITIZE: build every target of the project under a sanitizer.
#   address  AddressSanitizer and UndefinedBehaviorSanitizer; the first fault
#            ends the program, so a test cannot pass over one
#   thread   ThreadSanitizer (tools/tsan.sh builds and runs such a tree)
# Off (empty) by default. Use a tree of its own for each, e.g. build-asan/.
set(VELMORA_SANITIZE "" CACHE STRING "Sanitizer for every target: address (ASan + UBSan), thread (TSan) or empty")
set_property(CACHE VELMORA_SANITIZE PROPERTY STRINGS "" address thread)

if(VELMORA_SANITIZE STREQUAL "address")
  set(VELMORA_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(VELMORA_SANITIZE STREQUAL "thread")
  set(VELMORA_SANITIZE_FLAGS -fsanitize=thread)
elseif(NOT VELMORA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VELMORA_SANITIZE must be address, thread or empty, not '${VELMORA_SANITIZE}'")
endif()

if(VELMORA_SANITIZE_FLAGS)
  # Whole stacks in the reports, and the same flags on the link of every
  # library and executable so the runtime comes with them.
  add_compile_options(${VELMORA_SANITIZE_FLAGS} -fno-omit-frame-pointer)
  add_link_options(${VELMORA_SANITIZE_FLAGS})
  message(STATUS "Sanitizer: ${VELMORA_SANITIZE}")
endif()
