# One place that gives every target the same warnings, sanitizer switch and Qt defines.
option(CORVALO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(CORVALO_WERROR "Treat compiler warnings as errors" OFF)
option(CORVALO_FUZZ "Build the libFuzzer targets of tests/fuzz; needs clang" OFF)
if(CORVALO_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "CORVALO_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
endif()

function(corvalo_target_defaults target)
  target_compile_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers>)
  if(CORVALO_WERROR)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-Werror>)
  endif()
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_NO_KEYWORDS)
  if(CORVALO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(CORVALO_FUZZ)
    # Coverage for libFuzzer's guidance in every object; the fuzz targets add the driver.
    # clang 14 cannot emit the function-type check (-fsanitize=function) for coroutines
    # ("Cannot represent a difference across sections"), so that one check stays off.
    target_compile_options(${target} PRIVATE
      -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
