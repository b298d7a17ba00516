// What the runtime's GLFW emulation is told to do otherwise, once the window is made.
mergeInto(LibraryManager.library, {
  // Tab is the viewer's capture key while the canvas has the focus. Elsewhere (the
  // page's buttons, which come before the canvas in the focus order) it moves the
  // focus as on any page, and so does Shift+Tab from the canvas with the mouse free:
  // the keyboard's way to the buttons.
  telluvane_tab_moves_focus: function (shift) {
    return document.activeElement !== Module['canvas'] || (shift && !document.pointerLockElement) ? 1 : 0;
  },

  // The browser may refuse the lock (a page without the window's focus, the moment
  // after Escape freed the mouse). Its promise then rejects, which nothing would
  // catch: the mouse just stays free, and pointerlockerror says so to whoever asks.
  telluvane_request_pointer_lock: function () {
    var asked = Module['canvas'].requestPointerLock();
    if (asked && typeof asked.catch == 'function') {
      asked.catch(function () {});
    }
  },

  telluvane_amend_glfw__deps: ['$GLFW', '$Browser', 'telluvane_tab_moves_focus'],
  telluvane_amend_glfw: function () {
    var canvas = Module['canvas'];
    // The emulation cancels every Tab on the page, which would keep the focus off the
    // page's buttons: such a Tab is not the viewer's.
    window.removeEventListener('keydown', GLFW.onKeydown, true);
    var glfwKeydown = GLFW.onKeydown;
    GLFW.onKeydown = function (event) {
      if (event.keyCode === 9 && _telluvane_tab_moves_focus(event.shiftKey)) {
        return;
      }
      glfwKeydown(event);
    };
    window.addEventListener('keydown', GLFW.onKeydown, true);
    // The emulation would make the first touch a mouse button at the pointer's last
    // place (3.1.6 does not move the pointer for a touch): the host's touches are the
    // only ones.
    canvas.removeEventListener('touchmove', GLFW.onMousemove, true);
    canvas.removeEventListener('touchstart', GLFW.onMouseButtonDown, true);
    canvas.removeEventListener('touchcancel', GLFW.onMouseButtonUp, true);
    canvas.removeEventListener('touchend', GLFW.onMouseButtonUp, true);
    // From Emscripten 3.1.51 GLFW measures the pointer in CSS pixels, the units of a
    // window that scales to the screen's density. This window does not ask for that:
    // its size is the drawing buffer's, and the panel under the pointer is laid out
    // in the buffer's pixels, as 3.1.6 measures the pointer.
    if (typeof GLFW.isHiDPIAware != 'function') {
      return;
    }
    var inCssPixels = Browser.calculateMouseCoords;
    Browser.calculateMouseCoords = function (pageX, pageY) {
      var at = inCssPixels(pageX, pageY);
      if (GLFW.isHiDPIAware() || canvas.clientWidth <= 0 || canvas.clientHeight <= 0) {
        return at;
      }
      return {
        x: at.x * canvas.width / canvas.clientWidth,
        y: at.y * canvas.height / canvas.clientHeight
      };
    };
  }
});
