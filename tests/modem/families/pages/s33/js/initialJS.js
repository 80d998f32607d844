// Scripts every page loads before its own.
document.write('<script type="text/javascript" src="./js/hmac_sha256.js?V=M2"></script>');
document.write('<script type="text/javascript" src="./js/SOAP/SOAPClient.js?V=M2"></script>');
document.write('<script type="text/javascript" src="./js/Common.js?V=M2"></script>');

function initialPage() {
  if (typeof onLoadPage === "function") {
    onLoadPage();
  }
}
