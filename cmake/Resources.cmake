# kelvq_add_resources(<target> <name> <folder>)
# Compiles the resource scripts (*.rc) of <folder> with the resource compiler and links
# the generated table into <target>.
function(kelvq_add_resources target name folder)
  if(NOT TARGET kelvq_rc)
    return()
  endif()
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${folder}/*)
  file(GLOB scripts CONFIGURE_DEPENDS ${folder}/*.rc)
  if(NOT scripts)
    return()
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${name}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND kelvq_rc -o ${out} -I ${folder} ${scripts}
    DEPENDS kelvq_rc ${inputs}
    COMMENT "Compiling resources ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
