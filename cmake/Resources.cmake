# kelvq_add_resources(<target> <name> <folder>)
# Compiles the resource scripts (*.rc) of <folder> with the resource compiler and links
# the generated table into <target>. <name> only labels the call; a folder's table is
# compiled once however many targets link it.
function(kelvq_add_resources target name folder)
  if(NOT TARGET kelvq_rc)
    return()
  endif()
  # One compiled table per folder, shared by every target that links it: the
  # program and most test binaries carry the same resources.
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${folder})
  string(MAKE_C_IDENTIFIER "res_${rel}" lib)
  if(NOT TARGET ${lib})
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${folder}/*)
    file(GLOB scripts CONFIGURE_DEPENDS ${folder}/*.rc)
    if(NOT scripts)
      return()
    endif()
    set(out ${CMAKE_BINARY_DIR}/generated/${lib}.cpp)
    add_custom_command(OUTPUT ${out}
      COMMAND kelvq_rc -o ${out} -I ${folder} ${scripts}
      DEPENDS kelvq_rc ${inputs}
      COMMENT "Compiling resources ${rel}"
      VERBATIM)
    add_library(${lib} OBJECT ${out})
    target_include_directories(${lib} PRIVATE ${CMAKE_SOURCE_DIR})
    # Tables of bytes: nothing to optimise, check or debug.
    target_compile_options(${lib} PRIVATE -O0 -g0 -fno-sanitize=all)
  endif()
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}>)
endfunction()
