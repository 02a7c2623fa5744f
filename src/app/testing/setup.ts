import { configure } from "@testing-library/react";

// A loaded machine can take a while over the first render of a test file: wait on conditions generously.
configure({ asyncUtilTimeout: 10_000 });

// What jsdom lacks of the web view for component tests: the modal <dialog>.
if (typeof HTMLDialogElement !== "undefined" && !HTMLDialogElement.prototype.showModal) {
  HTMLDialogElement.prototype.showModal = function showModal(this: HTMLDialogElement) {
    this.setAttribute("open", "");
  };
  HTMLDialogElement.prototype.close = function close(this: HTMLDialogElement) {
    this.removeAttribute("open");
  };
}
